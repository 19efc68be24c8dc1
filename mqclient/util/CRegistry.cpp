#include "mqclient/util/CRegistry.h"

#include <cstring>

namespace ZELK {

RegistryRoot rootKeyFromName(const char* name) {
    if (name == nullptr) {
        return RegistryRoot::ClassesRoot;
    }
    static const struct {
        const char* text;
        RegistryRoot root;
    } roots[] = {
        {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},   {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
        {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine}, {"HKEY_USERS", RegistryRoot::Users},
        {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
    };
    for (const auto& entry : roots) {
        if (std::strstr(name, entry.text) != nullptr) {
            return entry.root;
        }
    }
    return RegistryRoot::ClassesRoot;
}

std::string subKeyFromPath(const std::string& path) {
    const auto slash = path.find('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CRegistry::CRegistry(RegistryRoot root) : _root(root) {}

CRegistry::~CRegistry() { close(); }

bool CRegistry::open(const std::string&) { return false; }

bool CRegistry::createKey(const std::string&) { return false; }

bool CRegistry::readDword(const std::string&, int&) { return false; }

void CRegistry::close() { _open = false; }

}  // namespace ZELK

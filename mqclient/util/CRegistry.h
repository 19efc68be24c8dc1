#pragma once

#include <string>

namespace ZELK {

// The predefined registry roots a key path can name.
enum class RegistryRoot {
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    CurrentConfig,
};

// The root named anywhere in a key path: the first of HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG that
// occurs in it; HKEY_CLASSES_ROOT when none does (or for no text).
RegistryRoot rootKeyFromName(const char* name);
// The sub-key part of a key path: everything after the first backslash, the
// whole path when there is none.
std::string subKeyFromPath(const std::string& path);

// One open registry key, first the root given to the constructor.
class CRegistry {
public:
    explicit CRegistry(RegistryRoot root);
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens the sub-key of the held key, creating it when it is missing; the
    // opened key then replaces the held one.
    bool open(const std::string& subKey);
    bool createKey(const std::string& subKey);
    // Reads a 32-bit value; false when it is missing.
    bool readDword(const std::string& name, int& value);
    void close();

private:
    RegistryRoot _root;
    std::string _key;
    bool _open = false;
};

}  // namespace ZELK

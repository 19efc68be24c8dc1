#pragma once

#include <string>

#include "platform/Registry.h"

namespace ZELK {

using platform::RegistryRoot;

// The root named anywhere in a key path: the first of HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG that
// occurs in it; HKEY_CLASSES_ROOT when none does (or for no text).
RegistryRoot rootKeyFromName(const char* name);
// The sub-key part of a key path: everything after the first backslash, the
// whole path when there is none.
std::string subKeyFromPath(const std::string& path);

// One open key of the user's registry store, first the root given to the
// constructor.
class CRegistry {
public:
    explicit CRegistry(RegistryRoot root);
    virtual ~CRegistry() = default;
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens the sub-key of the held key, creating it when it is missing; the
    // opened key then replaces the held one.
    bool open(const std::string& subKey);
    bool createKey(const std::string& subKey);
    // Reads a DWORD value; false when it is missing (or is text).
    bool readDword(const std::string& name, int& value);
    void close();

private:
    std::string below(const std::string& subKey) const;

    platform::Registry _registry;
    std::string _key;
    bool _open = true;
};

}  // namespace ZELK

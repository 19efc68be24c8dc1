#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// The registry's predefined root keys. Each is a store of its own for the
// current user; there is no machine-wide store.
enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig };

// A value: a DWORD (REG_DWORD) or a text (REG_SZ, UTF-8).
using RegistryValue = std::variant<std::uint32_t, std::string>;

// The registry of the current user, kept in one file per root key under
// $XDG_CONFIG_HOME/lumo/registry/. Key paths are separated by '\' and
// matched without regard to ASCII letter case ("Software\lumo" and
// "SOFTWARE\lumo" are one key); value names likewise. A key keeps the
// spelling it was created with.
//
// Reads never create anything. Each change reads, changes and replaces the
// root's file under an exclusive file lock (temp file + rename), so changes
// from several threads and processes are never lost and a reader always
// sees a whole store. A store file that cannot be parsed reads as empty; the
// next change moves it aside (".corrupt") and says so on the debug output.
class Registry {
public:
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser);

    bool keyExists(std::string_view key) const;
    // Absent when the key or the value is missing.
    std::optional<RegistryValue> value(std::string_view key, std::string_view name) const;
    // Absent also when the value has the other type.
    std::optional<std::uint32_t> dword(std::string_view key, std::string_view name) const;
    std::optional<std::string> text(std::string_view key, std::string_view name) const;
    // Names as they were first written, in ASCII case-insensitive order.
    std::vector<std::string> valueNames(std::string_view key) const;
    std::vector<std::string> subKeys(std::string_view key) const;

    // Creates the key and the keys above it when missing. Changes throw
    // std::system_error when the store cannot be written.
    void createKey(std::string_view key);
    // Creates the key when missing, then sets or replaces the value.
    void setValue(std::string_view key, std::string_view name, const RegistryValue& value);
    void setDword(std::string_view key, std::string_view name, std::uint32_t value);
    void setText(std::string_view key, std::string_view name, std::string_view value);
    // False when there was nothing to delete.
    bool deleteValue(std::string_view key, std::string_view name);
    // Deletes the key with all its sub-keys and values.
    bool deleteKey(std::string_view key);

    // "HKEY_CURRENT_USER" and so on.
    static const char* rootName(RegistryRoot root);
    std::filesystem::path storeFile() const;

private:
    RegistryRoot _root;
};

}  // namespace platform

#include "platform/Registry.h"

#include <map>
#include <system_error>

#include "platform/DebugOutput.h"
#include "platform/FileContents.h"
#include "platform/FileLock.h"
#include "platform/JsonFile.h"
#include "platform/PrivateFiles.h"
#include "platform/SetAside.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

std::string Fold(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// "\Software\\lumo\" and "Software\lumo" name the same key.
std::string NormalPath(std::string_view key) {
    std::string path;
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('\\', start);
        if (end == std::string_view::npos) {
            end = key.size();
        }
        if (end > start) {
            if (!path.empty()) {
                path += '\\';
            }
            path.append(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return path;
}

struct ValueRecord {
    std::string name;
    RegistryValue value;
};

struct KeyRecord {
    std::string path;
    std::map<std::string, ValueRecord> values;  // by folded name
};

// One root's keys by folded path; the root itself is the key "".
struct Hive {
    std::map<std::string, KeyRecord> keys;
    bool unreadable = false;

    const KeyRecord* find(std::string_view key) const {
        const std::string path = NormalPath(key);
        if (path.empty()) {
            static const KeyRecord root;
            auto it = keys.find("");
            return it == keys.end() ? &root : &it->second;
        }
        auto it = keys.find(Fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }

    // The key, made with every missing key above it.
    KeyRecord& create(std::string_view key) {
        const std::string path = NormalPath(key);
        KeyRecord* record = nullptr;
        std::size_t end = 0;
        do {
            end = path.find('\\', end + 1);
            const std::string part = path.substr(0, end);
            auto [it, added] = keys.try_emplace(Fold(part));
            if (added) {
                it->second.path = part;
            }
            record = &it->second;
        } while (end != std::string::npos);
        return *record;
    }
};

std::filesystem::path StoreFolder() { return UserFolders::Config() / "lumo" / "registry"; }

Hive Parse(const std::string& content, const std::filesystem::path& file) {
    Hive hive;
    Json::Value root;
    std::string error;
    bool ok = ParseJson(content, root, error) && root.isObject() && root["keys"].isArray();
    if (ok) {
        for (const Json::Value& key : root["keys"]) {
            if (!key.isObject() || !key["path"].isString() || !key["values"].isArray()) {
                ok = false;
                break;
            }
            KeyRecord& record = hive.create(key["path"].asString());
            for (const Json::Value& value : key["values"]) {
                const Json::Value& name = value["name"];
                const Json::Value& type = value["type"];
                const Json::Value& data = value["data"];
                if (!name.isString() || !type.isString()) {
                    ok = false;
                } else if (type.asString() == "dword" && data.isUInt()) {
                    record.values[Fold(name.asString())] = {name.asString(), RegistryValue(data.asUInt())};
                } else if (type.asString() == "sz" && data.isString()) {
                    record.values[Fold(name.asString())] = {name.asString(), RegistryValue(data.asString())};
                } else {
                    ok = false;
                }
            }
        }
    }
    if (!ok) {
        DebugOutput::write("registry store " + file.string() +
                           " cannot be read, taken as empty: " + (error.empty() ? "unexpected structure" : error));
        hive = Hive{};
        hive.unreadable = true;
    }
    return hive;
}

Hive Load(const std::filesystem::path& file) {
    const auto content = ReadFileContents(file);
    return content ? Parse(*content, file) : Hive{};
}

std::string Serialise(const Hive& hive) {
    Json::Value keys(Json::arrayValue);
    for (const auto& [folded, record] : hive.keys) {
        Json::Value key(Json::objectValue);
        key["path"] = record.path;
        key["values"] = Json::Value(Json::arrayValue);
        for (const auto& [foldedName, value] : record.values) {
            Json::Value entry(Json::objectValue);
            entry["name"] = value.name;
            if (const auto* number = std::get_if<std::uint32_t>(&value.value)) {
                entry["type"] = "dword";
                entry["data"] = Json::UInt(*number);
            } else {
                entry["type"] = "sz";
                entry["data"] = std::get<std::string>(value.value);
            }
            key["values"].append(entry);
        }
        keys.append(key);
    }
    Json::Value root(Json::objectValue);
    root["keys"] = keys;
    return JsonText(root);
}

// Runs `change` on the root's store under its lock and writes the store
// back when `change` reports that it changed something.
template <typename Change>
bool Modify(const std::filesystem::path& file, Change change) {
    CreatePrivateFolders(file.parent_path());
    FileLock lock(std::filesystem::path(file).replace_extension(".lock"));
    lock.lock();
    Hive hive = Load(file);
    if (hive.unreadable) {
        if (const auto aside = SetAside(file, ".corrupt")) {
            DebugOutput::write("registry store moved aside to " + aside->string());
        }
    }
    const bool changed = change(hive);
    if (changed) {
        WriteFileAtomically(file, Serialise(hive));
    }
    return changed;
}

}  // namespace

Registry::Registry(RegistryRoot root) : _root(root) {}

const char* Registry::rootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot:
            return "HKEY_CLASSES_ROOT";
        case RegistryRoot::CurrentUser:
            return "HKEY_CURRENT_USER";
        case RegistryRoot::LocalMachine:
            return "HKEY_LOCAL_MACHINE";
        case RegistryRoot::Users:
            return "HKEY_USERS";
        case RegistryRoot::CurrentConfig:
            return "HKEY_CURRENT_CONFIG";
    }
    return "HKEY_CURRENT_USER";
}

std::filesystem::path Registry::storeFile() const { return StoreFolder() / (std::string(rootName(_root)) + ".json"); }

bool Registry::keyExists(std::string_view key) const { return Load(storeFile()).find(key) != nullptr; }

std::optional<RegistryValue> Registry::value(std::string_view key, std::string_view name) const {
    const Hive hive = Load(storeFile());
    const KeyRecord* record = hive.find(key);
    if (record == nullptr) {
        return std::nullopt;
    }
    auto it = record->values.find(Fold(name));
    if (it == record->values.end()) {
        return std::nullopt;
    }
    return it->second.value;
}

std::optional<std::uint32_t> Registry::dword(std::string_view key, std::string_view name) const {
    const auto found = value(key, name);
    if (found && std::holds_alternative<std::uint32_t>(*found)) {
        return std::get<std::uint32_t>(*found);
    }
    return std::nullopt;
}

std::optional<std::string> Registry::text(std::string_view key, std::string_view name) const {
    auto found = value(key, name);
    if (found && std::holds_alternative<std::string>(*found)) {
        return std::get<std::string>(std::move(*found));
    }
    return std::nullopt;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const {
    std::vector<std::string> names;
    const Hive hive = Load(storeFile());
    if (const KeyRecord* record = hive.find(key)) {
        for (const auto& [folded, value] : record->values) {
            names.push_back(value.name);
        }
    }
    return names;
}

std::vector<std::string> Registry::subKeys(std::string_view key) const {
    std::vector<std::string> names;
    const Hive hive = Load(storeFile());
    const std::string path = NormalPath(key);
    if (!path.empty() && hive.find(path) == nullptr) {
        return names;
    }
    const std::string prefix = path.empty() ? "" : Fold(path) + "\\";
    for (auto it = hive.keys.lower_bound(prefix); it != hive.keys.end(); ++it) {
        const std::string& folded = it->first;
        if (folded.compare(0, prefix.size(), prefix) != 0) {
            break;
        }
        if (folded.size() > prefix.size() && folded.find('\\', prefix.size()) == std::string::npos) {
            names.push_back(it->second.path.substr(prefix.size()));
        }
    }
    return names;
}

void Registry::createKey(std::string_view key) {
    Modify(storeFile(), [&](Hive& hive) {
        if (hive.find(key) != nullptr) {
            return false;
        }
        hive.create(key);
        return true;
    });
}

void Registry::setValue(std::string_view key, std::string_view name, const RegistryValue& value) {
    Modify(storeFile(), [&](Hive& hive) {
        KeyRecord& record = hive.create(key);
        auto [it, added] = record.values.try_emplace(Fold(name), ValueRecord{std::string(name), value});
        if (!added) {
            it->second.value = value;
        }
        return true;
    });
}

void Registry::setDword(std::string_view key, std::string_view name, std::uint32_t value) {
    setValue(key, name, RegistryValue(value));
}

void Registry::setText(std::string_view key, std::string_view name, std::string_view value) {
    setValue(key, name, RegistryValue(std::string(value)));
}

bool Registry::deleteValue(std::string_view key, std::string_view name) {
    return Modify(storeFile(), [&](Hive& hive) {
        auto it = hive.keys.find(Fold(NormalPath(key)));
        return it != hive.keys.end() && it->second.values.erase(Fold(name)) > 0;
    });
}

bool Registry::deleteKey(std::string_view key) {
    return Modify(storeFile(), [&](Hive& hive) {
        const std::string folded = Fold(NormalPath(key));
        if (folded.empty() || hive.keys.erase(folded) == 0) {
            return false;
        }
        const std::string prefix = folded + "\\";
        auto it = hive.keys.lower_bound(prefix);
        while (it != hive.keys.end() && it->first.compare(0, prefix.size(), prefix) == 0) {
            it = hive.keys.erase(it);
        }
        return true;
    });
}

}  // namespace platform

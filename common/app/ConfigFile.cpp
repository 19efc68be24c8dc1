#include "common/app/ConfigFile.h"

#include <json/value.h>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/runtime/JsonFile.h"
#include "common/runtime/PortSearch.h"

namespace lumo::app {

namespace {

// The section as an object with members; false when the file, the section
// or its members are missing.
bool ReadSection(const char* name, Json::Value& section) {
    Json::Value root;
    if (!ReadJsonValueFile(ServiceConfigPath(), root) || !root.isObject()) {
        return false;
    }
    const Json::Value& found = root[name];
    if (!found.isObject() || found.empty()) {
        return false;
    }
    section = found;
    return true;
}

int ReadInt(const char* sectionName, const std::string& key) {
    Json::Value section;
    if (!ReadSection(sectionName, section)) return 0;
    const Json::Value value = section.get(key, Json::Value());
    return IsWholeNumber(value) ? value.asInt() : 0;
}

void ReadString(const char* sectionName, const std::string& key, std::string* out) {
    Json::Value section;
    if (!ReadSection(sectionName, section)) return;
    const Json::Value value = section.get(key, Json::Value());
    if (value.isString()) *out = value.asString();
}

constexpr const char* kServiceSection = "VELMARO_CONFIG";
constexpr const char* kUiSection = "UI_CONFIG";
constexpr const char* kUploadSection = "UPLOAD_CONFIG";

}  // namespace

std::string ServiceConfigPath() {
    std::wstring folder;
    return WcharToString(ResolveRelativePath(GetModuleDirW(folder), L"Velmaro.json").c_str());
}

int GetServiceConfigInt(std::string key) { return ReadInt(kServiceSection, key); }
void GetServiceConfigString(std::string key, std::string* value) { ReadString(kServiceSection, key, value); }
std::string GetServiceConfigStringOr(std::string key, std::string shipped) {
    std::string value;
    ReadString(kServiceSection, key, &value);
    return value.empty() ? shipped : value;
}
int GetUIConfigInt(std::string key) { return ReadInt(kUiSection, key); }
void GetUIConfigString(std::string key, std::string* value) { ReadString(kUiSection, key, value); }
int GetUploadConfigInt(std::string key) { return ReadInt(kUploadSection, key); }
void GetUploadConfigString(std::string key, std::string* value) { ReadString(kUploadSection, key, value); }

void ReadExcludedPorts(std::vector<int>& ports, std::map<int, int>& ranges) {
    Json::Value section;
    if (ReadSection(kServiceSection, section)) {
        AddPortExclusions(section, ports, ranges);
    }
}

}  // namespace lumo::app

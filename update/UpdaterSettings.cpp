#include "update/UpdaterSettings.h"

#include <algorithm>
#include <cstdlib>

#include "common/app/IniFile.h"
#include "common/app/ModulePath.h"
#include "common/runtime/TextConversion.h"

namespace {

// The C library's text-to-integer conversion: leading digits, 0 without.
long long ToInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

int16_t Low16(long long value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

std::string CutTo(const std::string& text, std::size_t maxBytes) {
    return text.substr(0, lumo::text::Utf8PrefixLength(text, maxBytes));
}

// An integer setting: absent or empty keeps the default.
void ReadInt(int& field, const char* key, const char* section) {
    const std::string value = ReadIniValue(key, section);
    if (!value.empty()) field = static_cast<int>(ToInteger(value));
}

// An integer setting with a range of accepted values.
void ReadChoice(int& field, const char* key, const char* section, int low, int high) {
    const std::string value = ReadIniValue(key, section);
    const long long number = value.empty() ? 0 : ToInteger(value);
    if (number >= low && number <= high) field = static_cast<int>(number);
}

void ReadVersion(VersionNumbers& field, const char* key, const char* section) {
    const std::string value = ReadIniValue(key, section);
    if (!value.empty()) field = ParseVersion(value);
}

void ReadProduct(UpdaterSettings& s) {
    auto& p = s.product = {};
    if (auto name = ReadIniValue("Name", "Product"); !name.empty()) p.name = CutTo(name, 32);
    if (auto title = ReadIniValue("Title", "Product"); !title.empty()) p.title = CutTo(title, 23);
    ReadChoice(p.language, "Language", "Product", 1, 3);
    const bool hasPlatform = !ReadIniValue("Platform", "Product").empty();
    ReadChoice(p.platform, "Platform", "Product", 1, 5);
    if (hasPlatform) {
        const std::string launcher = ReadIniValue("Launcher", "Product");
        if (!launcher.empty()) p.launcher = ResolveRelativePath(launcher, s.programFolder);
    }
    ReadVersion(p.version, "Version", "Product");
}

void ReadSettingsPart(UpdaterSettings& s) {
    auto& p = s.settings = {};
    ReadVersion(p.version, "Version", "Settings");
    ReadInt(p.depth, "Depth", "Settings");
    std::string temp = ReadIniValue("UpdateTempPath", "Settings");
    p.updateTempPath = ResolveRelativePath(temp.empty() ? "./temp/Update" : temp, s.programFolder);
    ReadInt(p.updateMode, "UpdateMode", "Settings");
    ReadInt(p.skipVersion, "SkipVersion", "Settings");
    const std::string key = ReadIniValue("PackageKey", "Settings");
    if (!key.empty()) p.packageKey = ResolveRelativePath(key, s.programFolder);
}

void ReadLocal(UpdaterSettings& s) {
    s.local = {};
    s.local.serverUrl = ReadIniValue("ServerUrl", "Local");
    ReadInt(s.local.timeout, "Timeout", "Local");
}

}  // namespace

std::string ReadIniValue(const std::string& key, const std::string& section) {
    return IniFile("revlo.ini").GetValue(section, key);
}

void ReadUpdaterSettings(UpdaterSettings& settings) {
    settings.programFolder = GetProgramFolder();
    ReadProduct(settings);
    ReadSettingsPart(settings);
    ReadLocal(settings);
}

VersionNumbers ParseVersion(const std::string& text) {
    std::string plain;
    std::copy_if(text.begin(), text.end(), std::back_inserter(plain), [](char c) { return c != ' '; });
    VersionNumbers version{0, 0, 0, 0};
    std::size_t start = 0;
    for (std::size_t i = 0; i < version.size() && start <= plain.size(); ++i) {
        // The revision takes the rest of the text.
        const std::size_t dot = i + 1 < version.size() ? plain.find('.', start) : std::string::npos;
        version[i] = Low16(ToInteger(plain.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return version;
}

std::string VersionText(const VersionNumbers& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

std::string ResolveRelativePath(const std::string& relative, const std::string& baseFolder) {
    if (relative.starts_with('/')) {
        return relative;  // rooted: an administrator's absolute path stands as it is
    }
    using lumo::text::Utf8ToWide;
    return lumo::text::WideToUtf8(lumo::app::ResolveRelativePath(Utf8ToWide(baseFolder), Utf8ToWide(relative)));
}

std::string GetProgramFolder() {
    std::string folder;
    lumo::app::GetModuleDirA(folder);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

#include "service/core/config/ServiceIniSettings.h"

#include <cstdlib>

#include "common/app/IniFile.h"
#include "common/app/ModulePath.h"
#include "common/runtime/TextConversion.h"

using lumo::app::GetModuleDirA;

namespace {

const char* FileName(bool high) { return high ? "vlmHigh.ini" : "vlm.ini"; }

// Texts keep to the size of their fields, cut on a character boundary.
void SetText(std::string& field, const std::string& value, std::size_t maxBytes) {
    if (!value.empty()) {
        field = value.substr(0, lumo::text::Utf8PrefixLength(value, maxBytes));
    }
}

void SetInt(int& field, const std::string& value) {
    if (!value.empty()) field = std::atoi(value.c_str());
}

void SetFloat(float& field, const std::string& value) {
    if (!value.empty()) field = static_cast<float>(std::atof(value.c_str()));
}

}  // namespace

ServiceIniSettings::ServiceIniSettings(bool high) { Load(high); }

void ServiceIniSettings::Load(bool high) {
    GetModuleDirA(_folder);
    LoadLogger(high);
    LoadRecord(high);
}

void ServiceIniSettings::LoadLogger(bool high) {
    const IniFile ini(FileName(high));
    SetText(_logger.File, ini.GetValue("Logger", "File"), 255);
    SetInt(_logger.Level, ini.GetValue("Logger", "Level"));
    SetText(_logger.Title, ini.GetValue("Logger", "Title"), 35);
}

void ServiceIniSettings::LoadRecord(bool high) {
    const IniFile ini(FileName(high));
    SetInt(_record.Fps, ini.GetValue("Record", "Fps"));
    SetFloat(_record.Scale, ini.GetValue("Record", "Scale"));
    SetFloat(_record.BitRate, ini.GetValue("Record", "BitRate"));
    SetText(_record.Profile, ini.GetValue("Record", "Profile"), 32);
    SetInt(_record.GopSize, ini.GetValue("Record", "GopSize"));
    SetInt(_record.BFrames, ini.GetValue("Record", "BFrames"));
    SetText(_record.Tune, ini.GetValue("Record", "Tune"), 34);
    SetInt(_record.BitRateControl, ini.GetValue("Record", "BitRateControl"));
}

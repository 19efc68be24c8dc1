#include "service/core/config/ServiceIniSettings.h"

#include <cstdlib>

#include "common/app/ModulePath.h"
#include "common/runtime/TextConversion.h"
#include "service/core/config/IniFile.h"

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
    SetText(_logger.File, ini.GetValue(IniFile::kLogger, IniFile::kFile), 255);
    SetInt(_logger.Level, ini.GetValue(IniFile::kLogger, IniFile::kLevel));
    SetText(_logger.Title, ini.GetValue(IniFile::kLogger, IniFile::kTitle), 35);
}

void ServiceIniSettings::LoadRecord(bool high) {
    const IniFile ini(FileName(high));
    SetInt(_record.Fps, ini.GetValue(IniFile::kRecord, IniFile::kFps));
    SetFloat(_record.Scale, ini.GetValue(IniFile::kRecord, IniFile::kScale));
    SetFloat(_record.BitRate, ini.GetValue(IniFile::kRecord, IniFile::kBitRate));
    SetText(_record.Profile, ini.GetValue(IniFile::kRecord, IniFile::kProfile), 32);
    SetInt(_record.GopSize, ini.GetValue(IniFile::kRecord, IniFile::kGopSize));
    SetInt(_record.BFrames, ini.GetValue(IniFile::kRecord, IniFile::kBFrames));
    SetText(_record.Tune, ini.GetValue(IniFile::kRecord, IniFile::kTune), 34);
    SetInt(_record.BitRateControl, ini.GetValue(IniFile::kRecord, IniFile::kBitRateControl));
}

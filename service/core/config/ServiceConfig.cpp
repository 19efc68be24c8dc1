#include "service/core/config/ServiceConfig.h"

using lumo::app::GetUploadConfigInt;

namespace {

std::string UploadString(const char* key) {
    std::string value;
    lumo::app::GetUploadConfigString(key, &value);
    return value;
}

}  // namespace

std::string GetApiBaseUrl() { return UploadString("ApiBaseUrl"); }
std::string GetElectronBinPath() { return UploadString("ElectronBinPath"); }
std::string GetUIResoucePath() { return UploadString("UIResoucePath"); }
std::string GetUploadVideoAddress() { return UploadString("UploadVideoAddress"); }
int GetDataKeepDays() { return GetUploadConfigInt("DataKeepDays"); }
int GetMaxOffLineCount() { return GetUploadConfigInt("maxOffLineCount"); }
double GetMaxOffLineRatio() { return GetUploadConfigInt("maxOffLineRatio") / 100.0; }
int GetMinVolumValue() { return GetUploadConfigInt("minVolumValue"); }
int GetPptVadThreshold() { return GetUploadConfigInt("PptVadThreshold"); }
int GetVadThreshold() { return GetUploadConfigInt("VadThreshold"); }
int GetModle() { return GetUploadConfigInt("modle"); }
int GetVadDelayTime() { return GetUploadConfigInt("vadDelayTime") * 1000; }

DailyCheckTime GetDailyCheckTime() {
    DailyCheckTime time;
    time.hour = GetUploadConfigInt("hour");
    time.min = GetUploadConfigInt("min");
    time.sec = GetUploadConfigInt("sec");
    return time;
}

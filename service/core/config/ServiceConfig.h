#pragma once

#include <string>

#include "common/app/ConfigFile.h"

// The service's named settings of "Velmaro.json" (UPLOAD_CONFIG), read
// through the shared readers of common/app/ConfigFile.h: each reads the
// file anew and gives the reader's default when the key cannot be had.

std::string GetApiBaseUrl();
std::string GetElectronBinPath();
std::string GetUIResoucePath();
std::string GetUploadVideoAddress();
int GetDataKeepDays();
int GetMaxOffLineCount();
double GetMaxOffLineRatio();  // "maxOffLineRatio" / 100.0
int GetMinVolumValue();
int GetPptVadThreshold();
int GetVadThreshold();
int GetModle();
int GetVadDelayTime();  // "vadDelayTime" seconds, in milliseconds

struct DailyCheckTime {
    int hour = 0;
    int min = 0;
    int sec = 0;
};
DailyCheckTime GetDailyCheckTime();

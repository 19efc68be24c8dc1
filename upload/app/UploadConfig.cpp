#include "upload/app/UploadConfig.h"

#include "common/runtime/PortSearch.h"
#include "service/core/ServiceConfig.h"

std::vector<int> g_excludedPorts;
std::map<int, int> g_excludedRanges;

void LoadPortExclusions() { ReadExcludedPorts(g_excludedPorts, g_excludedRanges); }

bool IsPortExcluded(int port) { return IsPortInExclusions(port, g_excludedPorts, g_excludedRanges); }

std::string ReadUploadConfigString(std::string key) {
    std::string value;
    GetUploadConfigString(key, &value);
    return value;
}

std::string UploadCfgVideoAddress() { return ReadUploadConfigString("UploadVideoAddress"); }
std::string UploadCfgApiBaseUrl() { return ReadUploadConfigString("ApiBaseUrl"); }
std::string UploadCfgCallBackUrl() { return ReadUploadConfigString("CallBackUrl"); }
std::string UploadCfgAudioCallBackUrl() { return ReadUploadConfigString("AudioCallBackUrl"); }
std::string UploadCfgOfflineAudioCallBackUrlAll() { return ReadUploadConfigString("OfflineAudioCallBackUrlALL"); }
std::string UploadCfgOfflineAudioCallBackUrlHalf() { return ReadUploadConfigString("OfflineAudioCallBackUrlHalf"); }

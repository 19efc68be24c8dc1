#include "upload/app/UploadConfig.h"

#include "common/app/ConfigFile.h"

std::string ReadUploadConfigString(std::string key) {
    std::string value;
    lumo::app::GetUploadConfigString(key, &value);
    return value;
}

std::string UploadCfgVideoAddress() { return ReadUploadConfigString("UploadVideoAddress"); }
std::string UploadCfgApiBaseUrl() { return ReadUploadConfigString("ApiBaseUrl"); }
std::string UploadCfgCallBackUrl() { return ReadUploadConfigString("CallBackUrl"); }
std::string UploadCfgAudioCallBackUrl() { return ReadUploadConfigString("AudioCallBackUrl"); }
std::string UploadCfgOfflineAudioCallBackUrlAll() { return ReadUploadConfigString("OfflineAudioCallBackUrlALL"); }
std::string UploadCfgOfflineAudioCallBackUrlHalf() { return ReadUploadConfigString("OfflineAudioCallBackUrlHalf"); }

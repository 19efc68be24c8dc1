#include "upload/app/UploadConfig.h"

#include "common/app/ConfigFile.h"

namespace {

// The values built into the tool, for an installation that names none.
const char* const kBuiltInSignKey = "9c2e71a04b5f3d86e1a7c0f24d68b935";
const char* const kBuiltInAppKey = "lumoupld";
const char* const kBuiltInClockHost = "localhost";

std::string ReadOr(const char* key, const char* fallback) {
    std::string value = ReadUploadConfigString(key);
    return value.empty() ? fallback : value;
}

}  // namespace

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

std::string UploadCfgClockAddress() {
    return "http://" + ReadOr("ClockHost", kBuiltInClockHost) + "/lumo/checkoutNet.action";
}

SigningKeys UploadCfgSigningKeys() {
    return SigningKeys{ReadOr("UploadSignKey", kBuiltInSignKey), ReadOr("UploadAppKey", kBuiltInAppKey)};
}

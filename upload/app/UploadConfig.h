#pragma once

#include <string>

#include "upload/engine/RequestSigning.h"

// The upload tool's reading of UPLOAD_CONFIG in "Velmaro.json" beside the
// programs, through the shared readers of common/app/ConfigFile.h: every
// reader parses the file anew, so a changed file counts at the next call; a
// missing file, section or key, or a value of another type, gives "".
// The port exclusions of the same file are common/app/PortChoice.h's.

// The text of the key in UPLOAD_CONFIG, as stored (UTF-8); "" otherwise.
std::string ReadUploadConfigString(std::string key);

std::string UploadCfgVideoAddress();                 // "UploadVideoAddress"
std::string UploadCfgApiBaseUrl();                   // "ApiBaseUrl"
std::string UploadCfgCallBackUrl();                  // "CallBackUrl"
std::string UploadCfgAudioCallBackUrl();             // "AudioCallBackUrl"
std::string UploadCfgOfflineAudioCallBackUrlAll();   // "OfflineAudioCallBackUrlALL"
std::string UploadCfgOfflineAudioCallBackUrlHalf();  // "OfflineAudioCallBackUrlHalf"

// The course server's clock: "http://" + "ClockHost" (a host, with its port
// when it is not 80) + "/lumo/checkoutNet.action"; "localhost" when the file
// names no host.
std::string UploadCfgClockAddress();

// The keys that sign upload-server requests: "UploadSignKey" (32
// hexadecimal characters) and "UploadAppKey" (8 characters), each the
// tool's built-in value when the file does not give it. They must equal the
// upload server's; they are never logged.
SigningKeys UploadCfgSigningKeys();

#pragma once

#include <Poco/JSON/Object.h>

#include <atomic>
#include <string>

// Sends a local file to the file service: a short-lived token from the
// course web service, then a multipart POST to UPLOAD_CONFIG
// "UploadVideoAddress" + "upload" (appKey, expires, token,
// forcedDownload=false, file), at most 512000 bytes per second, with
// "evaluationFileProcess" notices (this `time`) while the bytes go out.
// The file service's answer with "time" set on success; an empty object on
// any failure (the reason is in the log), with `code` set to "010004000"
// when the transfer or its HTTP status failed. A set `stop` cuts the
// transfer short.
Poco::JSON::Object UploadFile(const std::string& path, std::string* code, const std::string& time,
                              const std::atomic<bool>* stop);

// The progress of an upload: `user` is the request's "time" text. Files
// under 1024 bytes give no notices.
void ReportUploadProgress(void* user, double sent, double total);

// Small files of a lesson (thumbnails, their list, the caption text, the
// cover) and its offline-audio package, each sent in one piece.
#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/fileupload.h"

namespace {

constexpr int kPassWaitMs = 500;
constexpr int kExternalStorage = 5;
// Attempts at one small file, and at the offline package.
constexpr int kSingleFileAttempts = 3;
constexpr int kPackageAttempts = 4;

}  // namespace

int fileupload::UploadSingleFile(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag,
                                 const std::string* filePath, std::string* outUrl, std::string* outContextId) {
    if (job == nullptr) {
        Log::Error("invalid task, nullptr");
        return 1;
    }
    Log::Info("start upload stream path:", job->path, " thread:", ThreadId());
    FileSend send;
    send.file = FileSlice{*filePath, 0, -1};
    send.label = *filePath;
    send.fields = {{"callbackParams", "weikeId=" + job->course.weikeId}};
    send.url = _setup.uploadVideoAddress + "upload";
    send.logFields = true;
    send.checkPaused = true;
    const AttemptPlan plan{kSingleFileAttempts, 0, Log::Level::Info,
                           "fail to upload file:" + *filePath + "3 times return"};
    return SendInAttempts(job, params, send, outEtag, plan, [&](const UploadParams& local, const std::string& body) {
        if (local.storageType == kExternalStorage) {
            *outUrl = local.url;
            return 0;
        }
        Json::Value answer;
        ParseJsonText(body, answer);
        if (answer["url"].isString()) {
            *outUrl = answer["url"].asString();
        }
        if (answer["contextId"].isString()) {
            *outContextId = answer["contextId"].asString();
        }
        return 0;
    });
}

int fileupload::UploadOfflinePackage(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag) {
    if (job == nullptr) {
        Log::Error("invalid task, nullptr");
        return 1;
    }
    const std::string callbackUrl = _setup.uploadConfig ? _setup.uploadConfig("OfflineAudioCallBackUrlHalf") : "";
    Log::Info("start upload stream path:", job->path, " thread:", ThreadId());
    FileSend send;
    send.file = FileSlice{job->offlineZipPath, 0, -1};
    send.label = job->offlineZipPath;
    send.fields = {{"callbackMethod", "GET"},
                   {"callbackUrl", callbackUrl},
                   {"forcedDownload", "false"},
                   {"callbackParams", "weikeId=" + job->course.weikeId}};
    send.url = _setup.uploadVideoAddress + "upload";
    const AttemptPlan plan{
        kPackageAttempts, _setup.chunkRetryDelayMs, Log::Level::Error,
        "upload of " + job->offlineZipPath + " given up after " + std::to_string(kPackageAttempts) + " attempts"};
    return SendInAttempts(job, params, send, outEtag, plan, [&](const UploadParams& local, const std::string&) {
        if (local.storageType == kExternalStorage) {
            if (outEtag->empty()) {
                const auto md5 = Md5OfFile(job->offlineZipPath);
                if (!md5) {
                    return 11;
                }
                *outEtag = *md5;
            }
            std::int64_t length = 0;
            if (!QueryFileSize(job->offlineZipPath, &length)) {
                return 11;  // a failed attempt, never a success
            }
            const int sent =
                UpdateFile(static_cast<std::uint64_t>(length), 2, job->course.offlineAudioContextId, *outEtag);
            if (sent != 0) {
                Log::Error("fail to send upload complete ret:", sent, job->offlineZipPath);
                return 11;
            }
            Log::Info("success to upload audio file:", job->offlineZipPath, " to url:");
        } else {
            Log::Info("success to upload audio file:", job->offlineZipPath, " to url:", send.url);
        }
        job->course.isPptUpload = true;
        job->course.isTextUpload = true;
        job->isAudioUploaded = 1;
        return 0;
    });
}

int fileupload::SendInAttempts(
    UploadTaskInfo* job, const UploadParams* params, const FileSend& send, std::string* outEtag,
    const AttemptPlan& plan, const std::function<int(const UploadParams& params, const std::string& body)>& accepted) {
    int last = 0;
    for (int attempt = 0; attempt < plan.attempts; ++attempt) {
        if (!_control.StopGate().wait(kPassWaitMs)) {
            return last;
        }
        if (attempt > 0 && plan.retryDelayMs > 0 && !WaitRunning(plan.retryDelayMs)) {
            return last;
        }
        const UploadParams local = params != nullptr ? *params : UploadParams{};
        std::string body;
        const Attempt sent = SendOnce(job, local, send, outEtag, &body);
        if (sent.ends) {
            return sent.result;
        }
        last = sent.result;
        if (last == 0) {
            last = accepted(local, body);
            if (last == 0) {
                return 0;
            }
        }
    }
    Log::Write(plan.givenUpLevel, plan.givenUpLine);
    return last;
}

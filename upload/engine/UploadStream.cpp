// A lesson's video in chunks of 10 MiB, or its audio in one piece, to the
// upload server or to external storage. Chunks are read straight out of
// the video; every stored chunk is written to the job store, so an
// interrupted video resumes after its last stored chunk.
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/fileupload.h"

namespace {

constexpr int kRetryLimit = 3;
constexpr int kPassWaitMs = 500;
constexpr int kCheckWaitMs = 200;
constexpr int kExternalStorage = 5;
constexpr int kChunkStored = 2;
constexpr std::size_t kLongestHeader = 1023;
const char* const kMarkerFile = "aly.txt";
const char* const kPartType = "application/octet-stream";

// The bytes of chunk n: a slice of the video, named as its chunk file.
FileSlice ChunkSlice(const UploadTaskInfo& job, int n, std::string* wireName) {
    const std::string base = std::filesystem::path(job.videoPath).filename().string();
    if (job.totalchunk <= 1) {
        *wireName = base;
        return FileSlice{job.videoPath, 0, -1};
    }
    *wireName = base + "_part" + std::to_string(n) + ".mp4";
    const ChunkRecord& chunk = job.chunks[static_cast<std::size_t>(n)];
    return FileSlice{job.videoPath, chunk.first, chunk.last - chunk.first + 1};
}

// The form's fields for the log: the token is a secret.
std::string LoggedFields(const HttpForm& form) {
    ParamList fields = form.Fields();
    for (ParamPair& field : fields) {
        if (field.first == "token") {
            field.second = "***";
        }
    }
    return JoinParams(fields);
}

}  // namespace

std::string fileupload::ThreadId() {
    std::ostringstream id;
    id << std::this_thread::get_id();
    return id.str();
}

bool fileupload::Accepted(const std::string& body) {
    Json::Value answer;
    if (!ParseJsonText(body, answer) || !answer.isObject()) {
        return false;
    }
    if (answer["length"].isNumeric() && answer["length"].asDouble() > 0) {
        return true;
    }
    return answer["msg"].isString() && answer["msg"].asString() == "upload success";
}

int fileupload::NextChunk(UploadTaskInfo* job) {
    std::lock_guard<std::mutex> lock(_chunkLock);
    const int count = std::min<int>(job->totalchunk, static_cast<int>(job->chunks.size()));
    for (int i = std::max(job->nextChunk, 0); i < count; ++i) {
        if (job->chunks[static_cast<std::size_t>(i)].state != kChunkStored) {
            job->nextChunk = i + 1;
            return i;
        }
    }
    return -1;
}

std::optional<int> fileupload::Interrupted(UploadTaskInfo* job, char variant, bool isVideo, int last) {
    const bool transferFailed = variant != 'C';
    if (transferFailed && _control.ListReloading()) {
        job->nTransState = 1;
        job->status = 0;
        if (variant == 'B' && isVideo) {
            ++job->failchunks;
        }
        return kPassDone;
    }
    if (!_control.StopGate().wait(kCheckWaitMs)) {
        job->nTransState = 2;
        if (transferFailed && isVideo) {
            ++job->failchunks;
        }
        if (!transferFailed) {
            job->IsCancel = true;
        }
        return last;
    }
    if (!_control.PauseGate().wait(kCheckWaitMs)) {
        job->nTransState = 0;
        job->status = 0;
        if (transferFailed && isVideo) {
            ++job->failchunks;
        }
        return last;
    }
    return std::nullopt;
}

fileupload::Attempt fileupload::SendOnce(UploadTaskInfo* job, const UploadParams& params, const FileSend& send,
                                         std::string* outEtag, std::string* outBody) {
    const bool isVideo = send.isVideo;
    if (params.storageType == kExternalStorage) {
        if (send.target >= params.uploads.size()) {
            Log::Error("no upload target for ", send.label, ": the answer lists ", params.uploads.size());
            return Attempt{3, false};
        }
        const UploadTarget& target = params.uploads[send.target];
        std::vector<std::string> headers;
        for (const auto& [name, value] : target.headers) {
            std::string line = name + ":" + value;
            if (line.size() > kLongestHeader) {
                Log::Error("header ", name, " of the upload target is too long");
                return Attempt{3, false};
            }
            headers.push_back(std::move(line));
        }
        if (!target.host.starts_with("http://") && !target.host.starts_with("https://")) {
            Log::Error("upload target of ", send.label, " is not an http or https address");
            return Attempt{3, false};
        }
        const int last = _server.UploadFile(std::move(headers), outBody, &job->path, outEtag, target.host, send.file);
        if (last != 0) {
            if (const auto end = Interrupted(job, 'A', isVideo, last)) {
                return Attempt{*end, true};
            }
            Log::Error("fail to upload file:", send.label, " to url:", " ret:", last);
        }
        return Attempt{last, false};
    }

    ParamList signedList{{"method", "upload"}};
    signedList.insert(signedList.end(), send.fields.begin(), send.fields.end());
    Json::Value signature;
    SignParams(signedList, &signature);
    HttpForm form;
    form.AddField("appKey", signature["appKey"].asString());
    form.AddField("expires", Int64ToString(static_cast<std::int64_t>(signature["expires"].asDouble())));
    for (const ParamPair& pair : send.fields) {
        form.AddField(pair.first, pair.second);
    }
    form.AddField("token", signature["token"].asString());
    if (!form.AddFile(send.file, kPartType, send.wireName)) {
        Log::Error("cannot read ", send.label, " for its upload");
    }
    if (send.logFields) {
        Log::Info("upload paras---", LoggedFields(form), "---");
    }
    int last = PostForm(&form, outBody, &job->path, outEtag, send.url, send.label);
    if (last != 0) {
        if (const auto end = Interrupted(job, 'B', isVideo, last)) {
            return Attempt{*end, true};
        }
        Log::Error("fail to upload file:", send.label, " to url:", send.url, " ret:", last);
        return Attempt{last, false};
    }
    if (!Accepted(*outBody)) {
        last = 3;
        if (const auto end = Interrupted(job, 'C', isVideo, last)) {
            return Attempt{*end, true};
        }
        Log::Error("fail to upload file:", send.label, " to url:", send.url, " invalid resp:", MaskedLogText(*outBody));
        return Attempt{last, false};
    }
    if (send.checkPaused && PausedPath() == job->path) {
        Log::Info("successed when pause-----");
        job->status = 0;
        return Attempt{3, true};  // accepted, yet the lesson is paused: sent again when it continues
    }
    return Attempt{0, false};
}

fileupload::FileSend fileupload::StreamSend(const UploadTaskInfo& job, int n, bool isVideo,
                                            const std::string& callbackUrl) const {
    FileSend send;
    send.isVideo = isVideo;
    send.logFields = true;
    send.checkPaused = true;
    const bool chunked = isVideo && job.totalchunk > 1;
    if (isVideo) {
        send.file = ChunkSlice(job, n, &send.wireName);
        send.label = JoinPath(job.path, send.wireName);
        send.target = static_cast<std::size_t>(n);
    } else {
        send.file = FileSlice{job.audioPath, 0, -1};
        send.label = job.audioPath;
    }
    if (chunked) {
        send.fields = {{"contextId", job.course.videoContextId}, {"chunkNo", std::to_string(n)}};
    } else {
        send.fields = {{"callbackMethod", "GET"},
                       {"callbackUrl", callbackUrl},
                       {"forcedDownload", "false"},
                       {"callbackParams", "weikeId=" + job.course.weikeId}};
    }
    send.url = _setup.uploadVideoAddress + (chunked ? std::to_string(n) + "/upload" : "upload");
    return send;
}

int fileupload::UploadStream(UploadTaskInfo* job, const UploadParams* params, std::string* outEtag, bool isVideo,
                             bool normalAudio, bool skipMarker) {
    if (job == nullptr) {
        Log::Error("invalid task, nullptr");
        return 1;
    }
    const auto config = [this](const char* key) { return _setup.uploadConfig ? _setup.uploadConfig(key) : ""; };
    std::string callbackUrl;
    if (isVideo) {
        callbackUrl = config("CallBackUrl");
        Log::Info("video callbackurl::", callbackUrl);
    } else if (normalAudio) {
        callbackUrl = config("AudioCallBackUrl");
        Log::Info("normal audio callbackurl::", callbackUrl);
    } else {
        callbackUrl = config("OfflineAudioCallBackUrlALL");
        Log::Info("offline audio callbackurl::", callbackUrl);
    }
    Log::Info("start upload stream path:", job->path, " thread:", ThreadId());

    UploadParams local = params != nullptr ? *params : UploadParams{};
    if (!skipMarker) {
        std::int64_t ignored = 0;
        if (QueryFileSize(JoinPath(job->path, kMarkerFile), &ignored)) {
            local = UploadParams{};
            std::string contextId = job->course.videoContextId;
            if (const int r = PrepareContext(job->totalchunk, &contextId, &local); r != 0) {
                Log::Error("get prepare token faile");
                return r;
            }
        } else {
            local.storageType = 4;  // the upload server's own storage
        }
    }

    int last = 0;
    int retries = 0;
    int n = 0;
    for (;;) {
        if (!_control.StopGate().wait(kPassWaitMs)) {
            return last;
        }
        if (!isVideo && last != 0) {
            return last;
        }
        if (isVideo && last != 0) {
            if (retries >= kRetryLimit) {
                Log::Warning("upload stream chunk:", n, " retry ", retries, " times still fail,skip to next chunk!");
                job->chunks[static_cast<std::size_t>(n)].state = 0;
                ++job->failchunks;
                return last;
            }
            ++retries;
            if (!WaitRunning(_setup.chunkRetryDelayMs)) {
                return last;  // the engine stops
            }
            Log::Warning("upload stream chunk fail err: ", last);
            Log::Info("--->retry(", retries, ") upload stream chunk:", n, " path:", job->path, "<---");
        } else if (isVideo) {
            retries = 0;
            n = NextChunk(job);
            if (n < 0) {
                Log::Warning("no chunk can be upload!");
                return 0;
            }
            Log::Info("upload stream th:", ThreadId(), " get chunkno:", n,
                      " chunk status:", job->chunks[static_cast<std::size_t>(n)].state);
        }
        if (isVideo) {
            BeginProgress(job, n, job->audiolength, job->videoTatalsize, job->textlength);
        }
        const FileSend send = StreamSend(*job, n, isVideo, callbackUrl);
        std::string body;
        const Attempt attempt = SendOnce(job, local, send, outEtag, &body);
        if (attempt.ends) {
            return attempt.result;  // stopped, paused, or the list reloads
        }
        last = attempt.result;
        if (last != 0) {
            continue;
        }
        const std::string url = local.storageType == kExternalStorage ? "" : send.url;
        if (!isVideo) {
            Log::Info("success to upload audio file:", job->audioPath, " to url:", url);
            job->course.isPptUpload = true;
            job->course.isTextUpload = true;
            job->isAudioUploaded = 1;
            return 0;
        }
        job->chunks[static_cast<std::size_t>(n)].state = kChunkStored;
        job->VideoUploadPro = n;
        Log::Info("success to upload file:", send.label, " to url:", url, " ttl:", job->totalchunk);
        _store->update_record(job);
    }
}

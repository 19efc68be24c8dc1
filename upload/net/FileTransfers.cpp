// The engine's transfers of files and forms, with progress reports, and
// what every request of the engine shares.
#include <array>
#include <iostream>

#include "common/log/Log.h"
#include "common/runtime/JsonFile.h"
#include "platform/Waitable.h"
#include "upload/engine/fileupload.h"
#include "upload/net/HttpMultiClient.h"

namespace {

// The longest wait on the gates in a progress report.
constexpr int kProgressGateWaitMs = 10;
// How often a quick-paused transfer looks whether it may go on.
constexpr int kQuickPausePollMs = 50;

// What a transfer's progress reports name: the engine and the lesson.
struct ProgressContext {
    fileupload* engine;
    std::string path;
};

}  // namespace

bool fileupload::GatesOpen(int waitMs) {
    const std::array<platform::Waitable*, 2> gates{&_stopGate, &_pauseGate};
    return platform::WaitForAll(gates, waitMs);
}

HttpRequest fileupload::Request(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.mayGoOn = [this](int waitMs) { return GatesOpen(waitMs); };
    return request;
}

bool fileupload::TrackStarted(const std::string& path) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    if (_trackers.count(path) == 0) {
        return false;
    }
    _transfersInFlight.insert(path);
    return true;
}

int fileupload::OnTransferProgress(const std::string& path, double sent, double total) {
    if (!GatesOpen(kProgressGateWaitMs)) {
        std::cout << "pause or cancel return" << std::endl;
        return 1;
    }
    if (_listReloading) {
        return 1;
    }
    // A quick pause holds the transfer where it stands, its connection kept,
    // until it is taken back; a pause, stop or list reload meanwhile ends it.
    bool held = false;
    while (IsQuickPaused(path)) {
        if (!held) {
            std::cout << "Return" << std::endl;
            held = true;
        }
        if (!GatesOpen(kQuickPausePollMs) || _listReloading || HttpMultiClient::GetInstance().IsStopping(path) ||
            !WaitRunning(kQuickPausePollMs)) {
            return 1;
        }
    }
    if (!_thumbnailStep) {
        const int rate = total > 0 ? static_cast<int>(sent / total * 100) : 0;
        ReportProgress(path, rate, static_cast<int>(sent));
    }
    return 0;
}

namespace {

// Runs one transfer of the engine for the lesson `key`: with a progress
// context while the lesson has a tracker, else aborted at its first report.
template <typename Send>
int Transfer(fileupload& engine, std::string* outBody, std::string* outEtag, const std::string& url,
             const std::string& label, bool tracked, HttpRequest request, Send send) {
    ProgressContext context{&engine, request.key};
    if (tracked) {
        request.progressContext = &context;
    }
    request.SetProgress([](void* data, double now, double total) {
        auto* progress = static_cast<ProgressContext*>(data);
        return progress->engine->OnTransferProgress(progress->path, now, total);
    });
    const HttpResponse response = send(std::move(request));
    *outBody = response.body;
    *outEtag = response.etag;
    if (response.Succeeded() && response.AnsweredAfterWholeBody()) {
        return 0;
    }
    WriteLogLine(2, "fail to upload file:" + label + " to url:" + url);
    WriteLogLine(2, "server response http code:" + std::to_string(response.httpStatus) + " err[" +
                        std::to_string(response.curlCode) + "]:" + CurlErrorText(response.curlCode));
    if (response.Succeeded()) {
        // A success said before the server had all the bytes is not a
        // success for them: nothing counts as stored.
        WriteLogLine(2, "server answered after " + std::to_string(response.sentBeforeAnswer) + " of " +
                            std::to_string(response.requestBytes) + " bytes: not stored");
    }
    WriteLogLine(2, "server response body:" + MaskedLogText(response.body));
    return 2;
}

}  // namespace

int fileupload::UploadFile(std::vector<std::string> headers, std::string* outBody, const std::string* key,
                           std::string* outEtag, std::string url, FileSlice file) {
    if (file.path.empty()) {
        WriteLogLine(2, "invalid params,when try to upload file to server:" + url);
        return 1;
    }
    HttpRequest request = Request(url);
    request.key = *key;
    request.headers = std::move(headers);
    const std::string label = file.path;
    request.file = std::move(file);
    return Transfer(*this, outBody, outEtag, url, label, TrackStarted(*key), std::move(request),
                    [](HttpRequest r) { return HttpClient().PutFile(r, r.key); });
}

int fileupload::PostForm(const HttpForm* form, std::string* outBody, const std::string* key, std::string* outEtag,
                         std::string url, std::string label) {
    if (label.empty()) {
        WriteLogLine(2, "invalid params,when try to upload file to server:" + url);
        return 1;
    }
    HttpRequest request = Request(url);
    request.key = *key;
    request.form = form;
    return Transfer(*this, outBody, outEtag, url, label, TrackStarted(*key), std::move(request),
                    [](HttpRequest r) { return HttpClient().Post(r, r.key); });
}

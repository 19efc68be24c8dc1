#include "service/core/web/CurlUploader.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "common/net/CurlSetup.h"
#include "service/core/web/CurlOptions.h"

namespace {

// A stall of the site probe or the speed test ends it as a failure, like a
// refused connection.
constexpr lumo::net::CurlLimits kLimits{CurlUploader::kConnectTimeoutSeconds, 1024, 20, 120};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

long ResponseStatus(CURL* easy) {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

size_t AppendCurlBody(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

int StopProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    return flag != nullptr && flag->load() ? 1 : 0;
}

// A set stop flag ends the transfer at its next progress report.
CURLcode WatchStop(CURL* easy, const std::atomic<bool>* stop) {
    CURLcode code = curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StopProgress);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_XFERINFODATA, stop);
    return code;
}

int StatusResult(long status) { return status < 200 || status > 300 ? -1 : 0; }

}  // namespace

int CurlUploader::Get(std::string url, std::string* text) {
    _lastStatus = 0;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    CURLcode code = curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) {
        code = text != nullptr ? curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, AppendCurlBody)
                               : curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, DiscardCurlBody);
    }
    if (code == CURLE_OK && text != nullptr) code = curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, text);
    if (code == CURLE_OK) code = lumo::net::SetUpCurl(easy.get(), kLimits);
    if (code == CURLE_OK) code = WatchStop(easy.get(), _stop);
    if (code == CURLE_OK) code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) {
        std::fprintf(stderr, "返回码%df\n", static_cast<int>(code));
        return code;
    }
    _lastStatus = ResponseStatus(easy.get());
    return StatusResult(_lastStatus);
}

int CurlUploader::PostZip(std::string url, std::string filePath) {
    _lastStatus = 0;
    curl_mime* mime = nullptr;
    int result = CURLE_FAILED_INIT;
    {
        const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) return result;
        CURLcode code = curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
        if (code == CURLE_OK) code = curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
        if (code == CURLE_OK) {
            mime = curl_mime_init(easy.get());
            curl_mimepart* part = curl_mime_addpart(mime);
            curl_mime_name(part, "file");
            code = curl_mime_filedata(part, filePath.c_str());
            if (code == CURLE_OK) code = curl_mime_type(part, "application/zip");
        }
        if (code == CURLE_OK) code = curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, mime);
        if (code == CURLE_OK) {
            lumo::net::SetUpCurl(easy.get(), kLimits);
            curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, DiscardCurlBody);
            code = WatchStop(easy.get(), _stop);
            if (code == CURLE_OK) code = curl_easy_perform(easy.get());
        }
        if (code != CURLE_OK) {
            std::fprintf(stderr, "返回码%df\n", static_cast<int>(code));
            result = code;
        } else {
            _lastStatus = ResponseStatus(easy.get());
            std::fprintf(stderr, "返回码%df,http反悔吗%ld\n", static_cast<int>(code), _lastStatus);
            result = StatusResult(_lastStatus);
        }
    }
    curl_mime_free(mime);
    return result;
}

#include "service/core/web/CurlUploader.h"

#include <cstdio>

#include "common/net/CurlEasy.h"

namespace {

// A stall of the site probe or the speed test ends it as a failure, like a
// refused connection.
constexpr lumo::net::CurlLimits kLimits{CurlUploader::kConnectTimeoutSeconds, 1024, 20, 120};

int StopProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    return flag != nullptr && flag->load() ? 1 : 0;
}

int StatusResult(long status) { return status < 200 || status > 300 ? -1 : 0; }

}  // namespace

int CurlUploader::Get(std::string url, std::string* text) {
    _lastStatus = 0;
    lumo::net::CurlEasy call(kLimits);
    call.Set(CURLOPT_URL, url.c_str());
    call.CollectBody(text);
    return Perform(call, false);
}

int CurlUploader::PostZip(std::string url, std::string filePath) {
    _lastStatus = 0;
    lumo::net::CurlEasy call(kLimits);
    call.Set(CURLOPT_URL, url.c_str());
    call.Set(CURLOPT_POST, 1L);
    curl_mimepart* part = curl_mime_addpart(call.Form());
    curl_mime_name(part, "file");
    call.Fail(curl_mime_filedata(part, filePath.c_str()));
    call.Fail(curl_mime_type(part, "application/zip"));
    call.CollectBody(nullptr);
    return Perform(call, true);
}

int CurlUploader::Perform(lumo::net::CurlEasy& call, bool tellStatus) {
    // A set stop flag ends the transfer at its next progress report.
    call.WatchProgress(&StopProgress, const_cast<std::atomic<bool>*>(_stop));
    const CURLcode code = call.Perform();
    if (code != CURLE_OK) {
        std::fprintf(stderr, "返回码%df\n", static_cast<int>(code));
        return code;
    }
    _lastStatus = call.ResponseCode();
    if (tellStatus) std::fprintf(stderr, "返回码%df,http反悔吗%ld\n", static_cast<int>(code), _lastStatus);
    return StatusResult(_lastStatus);
}

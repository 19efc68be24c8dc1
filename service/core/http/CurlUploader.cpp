#include "service/core/http/CurlUploader.h"

#include <curl/curl.h>

#include <memory>

#include "platform/DebugOutput.h"

namespace {

// No connection to the site within this time counts as unreachable.
constexpr long kConnectTimeoutSeconds = 2;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    if (target != nullptr) static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

int StopProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(stop);
    return flag != nullptr && flag->load() ? 1 : 0;
}

CURLcode SetCommonOptions(CURL* easy, const std::atomic<bool>* stop) {
    for (const auto& [option, value] :
         {std::pair{CURLOPT_SSL_VERIFYPEER, 1L}, std::pair{CURLOPT_SSL_VERIFYHOST, 2L}, std::pair{CURLOPT_NOSIGNAL, 1L},
          std::pair{CURLOPT_HEADER, 0L}, std::pair{CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds},
          std::pair{CURLOPT_NOPROGRESS, 0L}}) {
        const CURLcode code = curl_easy_setopt(easy, option, value);
        if (code != CURLE_OK) return code;
    }
    CURLcode code = curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &StopProgress);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_XFERINFODATA, stop);
    return code;
}

// The status decides once the transfer itself went through.
int StatusResult(long status) { return status < 200 || status > 300 ? CurlUploader::kHttpStatusError : 0; }

}  // namespace

CurlUploader::CurlUploader(const std::atomic<bool>* stop) : _stop(stop) { curl_global_init(CURL_GLOBAL_ALL); }

CurlUploader::~CurlUploader() { curl_global_cleanup(); }

int CurlUploader::Get(std::string url, std::string* reply) {
    _lastStatus = 0;
    const Easy easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    CURLcode code = curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) code = curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &AppendBody);
    if (code == CURLE_OK) code = curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, reply);
    if (code == CURLE_OK) code = SetCommonOptions(easy.get(), _stop);
    if (code != CURLE_OK) return code;
    code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) {
        platform::DebugOutput::write("返回码" + std::to_string(code) + "f");
        return code;
    }
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &_lastStatus);
    return StatusResult(_lastStatus);
}

int CurlUploader::PostZip(std::string url, std::string filePath) {
    _lastStatus = 0;
    const Easy easy(curl_easy_init());
    if (!easy) return CURLE_FAILED_INIT;
    CURLcode code = curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    if (code != CURLE_OK) return code;
    const Mime form(curl_mime_init(easy.get()));
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, "file");
    code = curl_mime_filedata(part, filePath.c_str());
    if (code != CURLE_OK) return code;
    curl_mime_type(part, "application/zip");
    code = curl_easy_setopt(easy.get(), CURLOPT_MIMEPOST, form.get());
    if (code == CURLE_OK) code = SetCommonOptions(easy.get(), _stop);
    if (code == CURLE_OK) code = curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &DiscardBody);
    if (code != CURLE_OK) return code;
    code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) {
        platform::DebugOutput::write("返回码" + std::to_string(code) + "f");
        return code;
    }
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &_lastStatus);
    platform::DebugOutput::write("返回码" + std::to_string(code) + "f,http反悔吗" + std::to_string(_lastStatus));
    return StatusResult(_lastStatus);
}

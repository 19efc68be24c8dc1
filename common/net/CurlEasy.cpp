#include "common/net/CurlEasy.h"

#include "common/log/LogSecrets.h"

namespace lumo::net {
namespace {

// Once per process, before the first handle; libcurl's state then lives as
// long as the process.
void GlobalInit() {
    static const CURLcode ignored = curl_global_init(CURL_GLOBAL_ALL);
    (void)ignored;
}

size_t AppendBody(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// "name=value&..." with the value of each secret member masked.
std::string MaskedQuery(const std::string& query) {
    std::string out;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string member = query.substr(start, end - start);
        const std::size_t equals = member.find('=');
        if (start > 0) out += '&';
        if (equals != std::string::npos && log_is_secret_name(member.substr(0, equals))) {
            out += member.substr(0, equals + 1) + "***";
        } else {
            out += member;
        }
        start = end + 1;
    }
    return out;
}

}  // namespace

CurlEasy::CurlEasy(const CurlLimits& limits) {
    GlobalInit();
    _easy = curl_easy_init();
    _failed = _easy != nullptr ? SetUpCurl(_easy, limits) : CURLE_FAILED_INIT;
}

CurlEasy::~CurlEasy() {
    if (_easy != nullptr) curl_easy_cleanup(_easy);
    // The form and the header list only after the handle that uses them.
    curl_mime_free(_form);
    curl_slist_free_all(_headers);
}

void CurlEasy::AddHeader(const std::string& line) {
    if (curl_slist* list = curl_slist_append(_headers, line.c_str())) {
        _headers = list;
    } else {
        Fail(CURLE_OUT_OF_MEMORY);
    }
}

curl_mime* CurlEasy::Form() {
    if (_form == nullptr && _easy != nullptr) _form = curl_mime_init(_easy);
    return _form;
}

void CurlEasy::CollectBody(std::string* text) {
    if (text != nullptr) {
        Set(CURLOPT_WRITEFUNCTION, &AppendBody);
        Set(CURLOPT_WRITEDATA, text);
    } else {
        Set(CURLOPT_WRITEFUNCTION, &DiscardBody);
    }
}

void CurlEasy::WatchProgress(curl_xferinfo_callback report, void* data) {
    Set(CURLOPT_NOPROGRESS, 0L);
    Set(CURLOPT_XFERINFOFUNCTION, report);
    Set(CURLOPT_XFERINFODATA, data);
}

CURLcode CurlEasy::Prepare() {
    if (_headers != nullptr) Set(CURLOPT_HTTPHEADER, _headers);
    if (_form != nullptr) Set(CURLOPT_MIMEPOST, _form);
    return _failed;
}

CURLcode CurlEasy::Perform() {
    if (Prepare() != CURLE_OK) return _failed;
    return curl_easy_perform(_easy);
}

long CurlEasy::ResponseCode() const {
    long status = 0;
    if (_easy != nullptr) curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::string CurlErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

std::string UrlEncode(const std::string& text) {
    GlobalInit();
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (escaped == nullptr) return {};
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

std::string LoggedAddress(const std::string& url) {
    std::string out = url;
    // A password between "://" and the host's "@".
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = out.find_first_of("/?#", hostStart);
        const std::size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart) {
            const std::size_t colon = out.find(':', hostStart);
            if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    const std::size_t question = out.find('?');
    if (question == std::string::npos) return out;
    const std::size_t hash = out.find('#', question);
    const std::size_t queryEnd = hash == std::string::npos ? out.size() : hash;
    return out.substr(0, question + 1) + MaskedQuery(out.substr(question + 1, queryEnd - question - 1)) +
           out.substr(queryEnd);
}

}  // namespace lumo::net

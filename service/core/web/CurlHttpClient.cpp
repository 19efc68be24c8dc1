#include "service/core/web/CurlHttpClient.h"

#include <curl/curl.h>

#include <memory>

#include "common/net/CurlSetup.h"

namespace {

// A whole lesson file goes up in one POST at 512000 bytes a second at most.
constexpr lumo::net::CurlLimits kLimits{5, 1024, 20, 7200};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

size_t CurlWriteCallback(char* data, size_t size, size_t count, void* user) {
    static_cast<CurlResponse*>(user)->AppendBody(data, size * count);
    return size * count;
}

int CurlProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
    const auto* request = static_cast<const CurlRequest*>(user);
    if (request->Cancelled()) return 1;
    if (request->Form() != nullptr) {
        request->ReportProgress(static_cast<double>(uploadTotal), static_cast<double>(uploaded));
    }
    return 0;
}

// The form as libcurl's MIME parts, in order; a file part is read from its
// path while the transfer runs.
CURLcode BuildMime(CURL* easy, const CurlForm& form, curl_mime*& mime) {
    mime = curl_mime_init(easy);
    for (const CurlForm::Part& part : form.Parts()) {
        curl_mimepart* field = curl_mime_addpart(mime);
        CURLcode code = curl_mime_name(field, part.name.c_str());
        if (code == CURLE_OK && part.isFile) {
            code = curl_mime_filedata(field, part.value.c_str());
            if (code == CURLE_OK) code = curl_mime_type(field, part.contentType.c_str());
        } else if (code == CURLE_OK) {
            code = curl_mime_data(field, part.value.data(), part.value.size());
        }
        if (code != CURLE_OK) return code;
    }
    return CURLE_OK;
}

CURLcode Perform(CURL* easy, const CurlRequest& request, long maxSendSpeed, CurlResponse& response, curl_mime*& mime,
                 curl_slist*& headers) {
    std::string url = request.Url();
    if (!request.Query().empty()) url += "?" + request.Query();
    CURLcode code = curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_POST, 1L);
    if (code != CURLE_OK) return code;
    curl_easy_setopt(easy, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(maxSendSpeed));
    if (!request.Body().empty()) {
        code = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body().size()));
        if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.Body().c_str());
    }
    for (const std::string& line : request.Headers()) {
        headers = curl_slist_append(headers, line.c_str());
    }
    if (code == CURLE_OK && headers != nullptr) code = curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (code == CURLE_OK && request.Form() != nullptr) {
        code = BuildMime(easy, *request.Form(), mime);
        if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
    }
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CurlWriteCallback);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CurlProgressCallback);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    if (code == CURLE_OK) {
        code = lumo::net::SetUpCurl(easy, kLimits);
    }
    if (code == CURLE_OK) code = curl_easy_perform(easy);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        response.SetStatus(status);
    }
    return code;
}

}  // namespace

CurlResponse CurlHttpClient::Post(CurlRequest request) {
    CurlResponse response;
    // The form's parts and the header list must outlive the easy handle.
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    {
        const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        response.SetCode(easy ? Perform(easy.get(), request, _maxSendSpeed, response, mime, headers)
                              : CURLE_FAILED_INIT);
    }
    curl_mime_free(mime);
    curl_slist_free_all(headers);
    return response;
}

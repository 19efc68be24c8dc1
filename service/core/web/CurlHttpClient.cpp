#include "service/core/web/CurlHttpClient.h"

#include "common/net/CurlEasy.h"

namespace {

// A whole lesson file goes up in one POST at 512000 bytes a second at most.
constexpr lumo::net::CurlLimits kLimits{5, 1024, 20, 7200};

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
void BuildMime(lumo::net::CurlEasy& call, const CurlForm& form) {
    for (const CurlForm::Part& part : form.Parts()) {
        curl_mimepart* field = curl_mime_addpart(call.Form());
        CURLcode code = curl_mime_name(field, part.name.c_str());
        if (code == CURLE_OK && part.isFile) {
            code = curl_mime_filedata(field, part.value.c_str());
            if (code == CURLE_OK) code = curl_mime_type(field, part.contentType.c_str());
        } else if (code == CURLE_OK) {
            code = curl_mime_data(field, part.value.data(), part.value.size());
        }
        call.Fail(code);
    }
}

}  // namespace

CurlResponse CurlHttpClient::Post(CurlRequest request) {
    CurlResponse response;
    lumo::net::CurlEasy call(kLimits);
    std::string url = request.Url();
    if (!request.Query().empty()) url += "?" + request.Query();
    call.Set(CURLOPT_URL, url.c_str());
    call.Set(CURLOPT_POST, 1L);
    call.Set(CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(_maxSendSpeed));
    if (!request.Body().empty()) {
        call.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body().size()));
        call.Set(CURLOPT_POSTFIELDS, request.Body().c_str());
    }
    for (const std::string& line : request.Headers()) call.AddHeader(line);
    if (request.Form() != nullptr) BuildMime(call, *request.Form());
    std::string body;
    call.CollectBody(&body);
    call.WatchProgress(&CurlProgressCallback, &request);
    response.SetCode(call.Perform());
    response.AppendBody(body.data(), body.size());
    if (response.Code() == CURLE_OK) response.SetStatus(call.ResponseCode());
    return response;
}

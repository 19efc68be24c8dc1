#pragma once

#include <curl/curl.h>

#include <string>

#include "common/net/CurlSetup.h"

namespace lumo::net {

// One libcurl transfer with the programs' one set-up (SetUpCurl and its
// limits) and what it holds until it ends: the easy handle, the header
// lines and the multipart form. libcurl's global state is made once per
// process, before the first handle. Options go in with Set; the first one
// libcurl refuses is kept and ends Perform with its code, so that a caller
// sets its request in one run and looks once.
//
//     CurlEasy call(CurlLimits{5, 1024, 20, 60});
//     call.Set(CURLOPT_URL, url.c_str());
//     call.CollectBody(&body);
//     const CURLcode code = call.Perform();
class CurlEasy {
public:
    explicit CurlEasy(const CurlLimits& limits);
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Handle() const { return _easy; }

    template <typename T>
    void Set(CURLoption option, T value) {
        if (_failed == CURLE_OK) _failed = curl_easy_setopt(_easy, option, value);
    }
    // Keeps a code of the caller's set-up (a form part it could not add).
    void Fail(CURLcode code) {
        if (_failed == CURLE_OK) _failed = code;
    }
    // The first refused option, or CURLE_FAILED_INIT without a handle.
    CURLcode Failed() const { return _failed; }

    // A "Name: value" line; the list is handed to libcurl by Perform.
    void AddHeader(const std::string& line);
    // The multipart form of the request, made on first use and posted.
    curl_mime* Form();
    // The answer's body appended to `text`; nothing kept without one.
    void CollectBody(std::string* text);
    // Progress reports go to `report` with `data`; a non-zero result ends
    // the transfer (libcurl's "aborted by callback").
    void WatchProgress(curl_xferinfo_callback report, void* data);

    // The transfer on the calling thread: its code, or the first refusal.
    CURLcode Perform();
    // Hands the header list and the form to the handle before someone else
    // performs it (a multi handle): the first refusal, else CURLE_OK.
    CURLcode Prepare();
    // The answer's status, 0 before one came.
    long ResponseCode() const;

private:
    CURL* _easy;
    curl_slist* _headers = nullptr;
    curl_mime* _form = nullptr;
    CURLcode _failed = CURLE_OK;
};

// libcurl's text for its code.
std::string CurlErrorText(int code);

// `text` percent-encoded for a query or a form-encoded body.
std::string UrlEncode(const std::string& text);

// The address as a log may show it: a password in it and the values of
// query members that name a secret (a token, a ticket) become "***".
std::string LoggedAddress(const std::string& url);

}  // namespace lumo::net

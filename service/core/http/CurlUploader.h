#pragma once

#include <atomic>
#include <string>

// The environment check's two HTTP exchanges over libcurl: a GET that tells
// whether a site answers (and hands back what it says), and the POST of one
// file as a zip upload that measures the upload speed. Every call blocks
// until its transfer ends; one object serves one thread.
//
// Results: 0 when the transfer worked and the HTTP status is 200 to 300,
// -1 for any other status, otherwise libcurl's code (CURLcode).
class CurlUploader {
public:
    static constexpr int kHttpStatusError = -1;

    // `stop`, when given, ends a transfer in progress once it is set (the
    // result is then libcurl's "aborted by callback").
    explicit CurlUploader(const std::atomic<bool>* stop = nullptr);
    ~CurlUploader();
    CurlUploader(const CurlUploader&) = delete;
    CurlUploader& operator=(const CurlUploader&) = delete;

    // The answer's body is appended to `reply` as it arrives.
    int Get(std::string url, std::string* reply);
    // The file as the multipart field "file", content type "application/zip";
    // the answer's body is not kept.
    int PostZip(std::string url, std::string filePath);

    // The HTTP status of the last transfer that got one, else 0.
    long LastHttpStatus() const { return _lastStatus; }

private:
    const std::atomic<bool>* _stop;
    long _lastStatus = 0;
};

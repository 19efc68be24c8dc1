#pragma once

#include <atomic>
#include <string>

namespace lumo::net {
class CurlEasy;
}

// The environment check's two transfers: whether a site answers, and a
// zip upload that measures the upload speed. Both give libcurl's result
// code, or -1 for an HTTP status outside 200-300; connections must come
// within 2 s, and a transfer that moves nothing for 30 s ends.
class CurlUploader {
public:
    static constexpr long kConnectTimeoutSeconds = 2;
    static constexpr int kHttpStatusError = -1;

    // `stop`, when given, ends a transfer in progress once it is set
    // (libcurl's "aborted by callback").
    explicit CurlUploader(const std::atomic<bool>* stop = nullptr) : _stop(stop) {}

    // A GET; its body is appended to `text` when one is given (the site's
    // answer carries its clock).
    int Get(std::string url, std::string* text);
    // The file as the part "file" ("application/zip") of a multipart POST.
    int PostZip(std::string url, std::string filePath);

    // The HTTP status of the last transfer that got one, else 0.
    long LastHttpStatus() const { return _lastStatus; }

private:
    // Runs the transfer, watching the stop flag: libcurl's code, else the
    // status's result; `tellStatus` writes the status line too.
    int Perform(lumo::net::CurlEasy& call, bool tellStatus);

    const std::atomic<bool>* _stop;
    long _lastStatus = 0;
};

#pragma once

#include <string>

#include "service/core/web/CurlGlobal.h"

// The environment check's two transfers: whether a site answers, and a
// zip upload that measures the upload speed. Both give libcurl's result
// code, or -1 for an HTTP status outside 200-300; connections must come
// within 2 s, and a transfer that moves nothing for 30 s ends.
class CurlUploader {
public:
    static constexpr long kConnectTimeoutSeconds = 2;

    // A GET whose body is dropped; `text` is left as it is.
    int Get(std::string url, std::string* text);
    // The file as the part "file" ("application/zip") of a multipart POST.
    int PostZip(std::string url, std::string filePath);

private:
    CurlGlobal _global;
};

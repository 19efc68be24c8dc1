#pragma once

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

// One place a file's part goes to: the address and method of external
// storage and the headers it wants, in the answer's order.
struct UploadTarget {
    std::string host;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
};

// The upload context of one file, as the upload server's prepare answer
// gives it: storage type 5 is external storage, one target per chunk.
struct UploadParams {
    std::string contextId;
    int storageType = 0;
    std::string url;
    std::vector<UploadTarget> uploads;
};

// Fills `params` from a prepare answer; members absent from it leave their
// field as it was.
void ParseUploadParams(UploadParams* params, const Json::Value& answer);

#pragma once

#include <json/value.h>

#include "upload/net/RequestParams.h"

// Signs upload-server requests for the HTTP side, which holds no keys.
class RequestSigner {
public:
    virtual ~RequestSigner() = default;
    // Adds "appKey", "expires" and "token" for the request whose parameters
    // name its "method" (and "chunkNo"). Always 0.
    virtual int SignParams(ParamList list, Json::Value* out) = 0;
};

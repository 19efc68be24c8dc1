#pragma once

#include "service/core/web/CurlRequest.h"
#include "service/core/web/CurlResponse.h"

// One POST over libcurl per call, on the caller's thread: never faster
// than 512000 bytes per second, the answer body collected, a form's upload
// progress reported through the request. The server's certificate and
// name are checked, http and https only; a connection must come within
// 5 s, a transfer that moves under 1024 bytes a second for 20 s has stalled,
// and none runs longer than two hours: each ends with libcurl's time-out.
// Nothing throws: the outcome is in the response.
class CurlHttpClient {
public:
    static constexpr long kMaxSendSpeed = 512000;

    // 0 lifts the speed limit (measurements of the transfer itself).
    explicit CurlHttpClient(long maxSendSpeed = kMaxSendSpeed) : _maxSendSpeed(maxSendSpeed) {}

    CurlResponse Post(CurlRequest request);

private:
    long _maxSendSpeed;
};

#pragma once

#include <curl/curl.h>

namespace lumo::net {

// The limits of one transfer, in seconds and bytes per second.
struct CurlLimits {
    long connectSeconds = 10;
    // A transfer that moves fewer than `lowSpeedBytes` per second for
    // `lowSpeedSeconds` in a row has stalled and is given up.
    long lowSpeedBytes = 1024;
    long lowSpeedSeconds = 20;
    // No transfer runs longer than this, however it moves.
    long totalSeconds = 3600;
};

// The one set-up of every transfer: the server's certificate and host name
// verified, http and https only (after a redirect too), no signals, no
// response header in the body, no trace, and the limits. The first option
// libcurl refuses ends the list; its code is the result.
CURLcode SetUpCurl(CURL* easy, const CurlLimits& limits);

}  // namespace lumo::net

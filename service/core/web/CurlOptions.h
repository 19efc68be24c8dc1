#pragma once

#include <curl/curl.h>

// The options every transfer of the service sets: certificate and host
// checks, no signals, no header in the body, the connect time-out, and an
// end to a transfer that moves nothing for `stallSeconds`. The first
// option libcurl refuses ends the list; its code is the result.
CURLcode SetCommonCurlOptions(CURL* easy, long connectTimeoutSeconds, long stallSeconds);

// A write function that keeps nothing.
size_t DiscardCurlBody(char* data, size_t size, size_t count, void* user);

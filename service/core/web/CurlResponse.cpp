#include "service/core/web/CurlResponse.h"

#include <curl/curl.h>

std::string CurlResponse::ErrorText() const { return curl_easy_strerror(static_cast<CURLcode>(_code)); }

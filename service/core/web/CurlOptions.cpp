#include "service/core/web/CurlOptions.h"

CURLcode SetCommonCurlOptions(CURL* easy, long connectTimeoutSeconds, long stallSeconds) {
    CURLcode code = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_HEADER, 0L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    return code;
}

size_t DiscardCurlBody(char*, size_t size, size_t count, void*) { return size * count; }

#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/app/TimeStamp.h"
#include "upload/net/RequestParams.h"

// The keys that sign upload-server requests; both must equal the server's.
struct SigningKeys {
    std::string signKey;  // 32 hexadecimal characters, used as they stand as the HMAC key
    std::string appKey;   // sent as "appKey"
};

using lumo::app::LocalTimeStamp;

// Signs `query` for the address `path`: the HMAC-SHA1 of path + "?" + query
// (as UTF-8), keyed with the signing key, in URL-safe Base64 ("-" and "_",
// the "=" kept: 28 characters). `out` receives "token", "appKey" and
// "expires" (a number). Always 0.
int MakeToken(const SigningKeys& keys, std::string path, Json::Value* out, std::int64_t expires, std::string query);

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; nothing,
// with the reason logged, when the file cannot be read whole.
std::optional<std::string> Md5OfFile(const std::string& path);

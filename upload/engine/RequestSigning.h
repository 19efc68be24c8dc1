#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/app/TimeStamp.h"

// The parameters of one upload-server request, in the order they were
// listed. Keys are unique within a list.
using ParamPair = std::pair<std::string, std::string>;
using ParamList = std::vector<ParamPair>;

// The keys that sign upload-server requests; both must equal the server's.
struct SigningKeys {
    std::string signKey;  // 32 hexadecimal characters, used as they stand as the HMAC key
    std::string appKey;   // sent as "appKey"
};

// "key=value" for each pair, joined with "&", nothing encoded.
std::string JoinParams(const ParamList& list);
// The same with each value percent-encoded: a query or a form-encoded body.
// The server decodes the values back to the texts that were signed.
std::string JoinParamsEncoded(const ParamList& list);
// The same, the pairs sorted by key.
std::string JoinParamsSorted(ParamList list);
// a's key sorts before b's: byte by byte, unsigned, a prefix first.
bool CompareParamKeys(const ParamPair& a, const ParamPair& b);

std::string Int64ToString(std::int64_t value);
std::string UInt64ToString(std::uint64_t value);

using lumo::app::LocalTimeStamp;

// Signs `query` for the address `path`: the HMAC-SHA1 of path + "?" + query
// (as UTF-8), keyed with the signing key, in URL-safe Base64 ("-" and "_",
// the "=" kept: 28 characters). `out` receives "token", "appKey" and
// "expires" (a number). Always 0.
int MakeToken(const SigningKeys& keys, std::string path, Json::Value* out, std::int64_t expires, std::string query);

// The MD5 of the file's bytes as 32 lower-case hexadecimal digits; nothing,
// with the reason logged, when the file cannot be read whole.
std::optional<std::string> Md5OfFile(const std::string& path);

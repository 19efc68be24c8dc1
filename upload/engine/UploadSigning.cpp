#include "upload/engine/UploadSigning.h"

#include <utility>

#include "platform/WallClock.h"

UploadSigning::UploadSigning(SigningKeys keys, std::string uploadVideoAddress)
    : _keys(std::move(keys)),
      _uploadVideoAddress(std::move(uploadVideoAddress)),
      _expiresMs(static_cast<std::int64_t>(platform::WallClock::time()) * 1000) {}

int UploadSigning::SignParams(ParamList list, Json::Value* out) {
    std::string method;
    std::string chunk;
    for (auto it = list.begin(); it != list.end();) {
        if (it->first == "method") {
            method = it->second;
            it = list.erase(it);
            continue;
        }
        if (it->first == "chunkNo") {
            chunk = it->second;
        }
        ++it;
    }
    const std::int64_t expires = _expiresMs;
    list.emplace_back("appKey", _keys.appKey);
    list.emplace_back("expires", Int64ToString(expires));
    const std::string path = _uploadVideoAddress + (chunk.empty() ? "" : chunk + "/") + method;
    return MakeToken(_keys, path, out, expires, JoinParamsSorted(std::move(list)));
}

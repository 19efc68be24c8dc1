#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "upload/engine/RequestSigning.h"
#include "upload/net/RequestSigner.h"

// The engine's signing of upload-server requests: its keys, the upload
// server's address that each signed path starts with, and the expiry of
// signed requests. Any thread.
class UploadSigning : public RequestSigner {
public:
    UploadSigning(SigningKeys keys, std::string uploadVideoAddress);

    // Adds "appKey", "expires" and "token" for the request whose parameters
    // name its "method" (and "chunkNo"). Always 0.
    int SignParams(ParamList list, Json::Value* out) override;

    // The expiry of signed requests, in milliseconds since 1970.
    std::int64_t ExpiresMs() const { return _expiresMs.load(); }
    void SetExpiresMs(std::int64_t ms) { _expiresMs = ms; }

private:
    const SigningKeys _keys;
    const std::string _uploadVideoAddress;
    std::atomic<std::int64_t> _expiresMs;
};

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The center speech engine's access token: one signed POST "/v1/token" to its
// authorisation service, the token kept process-wide and renewed by a
// refresher thread shortly before it expires. The class holds no data: the
// token, its lifetime and the refresher are one set per process.
class AccessTokenClient {
public:
    static constexpr const char* kClientName = "lumo-web-client";

    // Asks the service at `address` ("host:port", port 80 without one) for a
    // token; 1 when one was received, else 0 (the old token stays). The first
    // success while no refresher runs starts one, unless a stop is pending
    // (ClearStop).
    static int RequestToken(const std::string& address);
    // The same, never starting a refresher: for a check that opens no stream.
    static int RequestOnce(const std::string& address);
    // Stops and joins the refresher; never from the refresher itself.
    static void Stop();
    // Lets the next successful request start a refresher again.
    static void ClearStop();
    // The last token received; empty before the first.
    static std::string Token();

    // The request's parts, for a given moment (milliseconds since 1970, a
    // multiple of 1000) and signing key.
    static std::string RequestBody(std::int64_t timestampMs);
    static std::string Signature(const std::string& key, std::int64_t timestampMs, const std::string& body);
    // When to renew a token that lives `lifetimeSeconds`, in milliseconds
    // after the previous request: 2 s before it ends, a third of a lifetime
    // shorter than 6 s before it ends; none for a lifetime of 0 or less.
    static std::optional<std::uint32_t> RefreshDelay(std::int64_t lifetimeSeconds);

private:
    // `keepFresh`: a success may start the refresher.
    static int Request(const std::string& address, bool keepFresh);
    static void Refresh(std::uint64_t generation);
};

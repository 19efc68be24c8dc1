#pragma once

#include <ctime>
#include <string>

// The account of the cloud speech service: its host ("name" or
// "name:port"; the plain websocket listens on port 80), the ports of the
// plain and the secure websocket, and the application id, access key id and
// access key secret that sign every connection. All are settings of
// VELMARO_CONFIG in Velmaro.json ("SpeechHost", "SpeechPort",
// "SpeechSecurePort", "SpeechAppId", "SpeechAccessKeyId",
// "SpeechAccessKeySecret"); the shipped values stand when a key is missing
// (the plain port then comes from "SpeechHost", else 80; the secure one is
// 443). The secret is never logged.
struct SpeechAccount {
    std::string host;
    std::string appId;
    std::string keyId;
    std::string secret;
    int plainPort = 80;
    int securePort = 443;

    // The host without its port.
    std::string HostName() const;

    static SpeechAccount FromSettings();
};

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string Base64Encode(const std::string& bytes);

// The URL-encoded authString of the speech websocket:
// "v1.0,APPID,KEYID,TIME,UUID" (TIME the local time as
// 2024-05-06T07:08:09+0800, UUID a random version 4 UUID), a comma and the
// Base64 HMAC-SHA1 of the encoded base keyed with the secret.
std::string BuildAuthString(const SpeechAccount& account);
// The same for a given moment and UUID.
std::string BuildAuthString(const SpeechAccount& account, std::time_t now, const std::string& uuid);

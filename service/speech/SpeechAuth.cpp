#include "service/speech/SpeechAuth.h"

#include <Poco/Base64Encoder.h>
#include <Poco/HMACEngine.h>
#include <Poco/SHA1Engine.h>
#include <Poco/UUIDGenerator.h>

#include <cstdlib>
#include <sstream>

#include "common/app/ConfigFile.h"
#include "service/core/UrlEncode.h"

namespace {

// "%Y-%m-%dT%H:%M:%S%z": the zone as +0800.
std::string LocalTimeStamp(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

}  // namespace

SpeechAccount SpeechAccount::FromSettings() {
    SpeechAccount account{
        lumo::app::GetServiceConfigStringOr("SpeechHost", "ast.lumora.cn"),
        lumo::app::GetServiceConfigStringOr("SpeechAppId", "w2Jn6s"),
        lumo::app::GetServiceConfigStringOr("SpeechAccessKeyId", "Tz7Kp3Mv8R"),
        lumo::app::GetServiceConfigStringOr("SpeechAccessKeySecret", "aP3nX8qW5rL2tB9mC6vZ1yK4hD7sJ0gF")};
    const auto colon = account.host.rfind(':');
    if (colon != std::string::npos) account.plainPort = std::atoi(account.host.c_str() + colon + 1);
    if (const int port = lumo::app::GetServiceConfigInt("SpeechPort"); port > 0) account.plainPort = port;
    if (const int port = lumo::app::GetServiceConfigInt("SpeechSecurePort"); port > 0) account.securePort = port;
    return account;
}

std::string SpeechAccount::HostName() const { return host.substr(0, host.rfind(':')); }

std::string Base64Encode(const std::string& bytes) {
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(0);
    encoder << bytes;
    encoder.close();
    return out.str();
}

std::string BuildAuthString(const SpeechAccount& account) {
    return BuildAuthString(account, std::time(nullptr),
                           Poco::UUIDGenerator::defaultGenerator().createRandom().toString());
}

std::string BuildAuthString(const SpeechAccount& account, std::time_t now, const std::string& uuid) {
    const std::string base = "v1.0," + account.appId + "," + account.keyId + "," + LocalTimeStamp(now) + "," + uuid;
    Poco::HMACEngine<Poco::SHA1Engine> hmac(account.secret);
    hmac.update(UrlEncode(base));
    const Poco::DigestEngine::Digest& digest = hmac.digest();
    const std::string signature = Base64Encode(std::string(digest.begin(), digest.end()));
    return UrlEncode(base + "," + signature);
}

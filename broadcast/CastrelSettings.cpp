#include "broadcast/CastrelSettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <memory>

#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"

namespace {

constexpr const char* kSection = "CASTREL_CONFIG";

bool IsDottedIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

void SayIgnored(const std::filesystem::path& file, const char* key) {
    Log::Warning(file.string(), ": ", kSection, " \"", key, "\" is not a usable value, the default holds");
}

void ReadAddress(const std::filesystem::path& file, const Json::Value& section, const char* key, std::string& out) {
    const Json::Value& value = section[key];
    if (value.isNull()) {
        return;
    }
    if (!value.isString() || !IsDottedIpv4(value.asString())) {
        SayIgnored(file, key);
        return;
    }
    out = value.asString();
}

void ReadNumber(const std::filesystem::path& file, const Json::Value& section, const char* key, int low, int high,
                int& out) {
    const Json::Value& value = section[key];
    if (value.isNull()) {
        return;
    }
    if (!value.isInt() || value.asInt() < low || value.asInt() > high) {
        SayIgnored(file, key);
        return;
    }
    out = value.asInt();
}

}  // namespace

CastrelSettings ReadCastrelSettings(const std::filesystem::path& configFile) {
    CastrelSettings settings;
    Json::Value root;
    if (!ReadJsonValueFile(configFile.string(), root) || !root.isObject()) {
        return settings;
    }
    const Json::Value& section = root[kSection];
    if (!section.isObject()) {
        return settings;
    }
    ReadAddress(configFile, section, "BindAddress", settings.bindAddress);
    ReadNumber(configFile, section, "Port", 1, 65535, settings.port);
    ReadAddress(configFile, section, "BroadcastAddress", settings.broadcastAddress);
    ReadNumber(configFile, section, "BroadcastPort", 1, 65535, settings.broadcastPort);
    ReadNumber(configFile, section, "BroadcastPeriod", 1, INT32_MAX, settings.broadcastPeriodMs);
    ReadNumber(configFile, section, "ClientTimeout", 1, INT32_MAX, settings.clientTimeoutMs);
    return settings;
}

std::string LookUpLocalAddress() {
    char name[260] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return "127.0.0.1";
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
        return "127.0.0.1";
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
    char dotted[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) {
        return "127.0.0.1";
    }
    return dotted;
}

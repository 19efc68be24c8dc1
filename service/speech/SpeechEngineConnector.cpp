#include "service/speech/SpeechEngineConnector.h"

#include <Poco/Net/WebSocket.h>

#include <chrono>
#include <thread>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "service/core/DnsQueryClient.h"
#include "service/core/processes/PeerPorts.h"
#include "service/speech/CaptionForwarding.h"
#include "service/speech/CaptionState.h"
#include "service/speech/CloudSpeechEngine.h"
#include "service/speech/CloudWebsocket.h"
#include "service/speech/StreamingEngine.h"

namespace {

constexpr const char* kDefaultEngineTarget = "localhost:40001";
constexpr int kDnsTimeoutMs = 1000;

std::string Setting(const char* key) {
    std::string value;
    lumo::app::GetServiceConfigString(key, &value);
    return value;
}

// Languages only the center engine serves.
bool CenterOnly(int language) { return language == 8 || language == 9 || language == 10; }

void Publish(int kind) {
    CaptionState::engineKind = kind;
    CaptionState::sendEngineType = kind;
}

}  // namespace

SpeechEngineConnector::SpeechEngineConnector(std::shared_ptr<APIClientMaker> maker) : _maker(std::move(maker)) {}

std::unique_ptr<SpeechEngine> SpeechEngineConnector::Connect(int kind, const std::vector<int>& preference, int language,
                                                             const std::string& hotWordId) {
    return kind == -1 ? Walk(preference, language, hotWordId) : Reconnect(kind, language, hotWordId);
}

std::unique_ptr<SpeechEngine> SpeechEngineConnector::Walk(const std::vector<int>& preference, int language,
                                                          const std::string& hotWordId) {
    for (const int entry : preference) {
        std::unique_ptr<SpeechEngine> engine;
        switch (entry) {
            case 0:
                if (CenterOnly(language) || CaptionState::localEngineTried) break;
                CaptionState::localEngineTried = true;
                Log::Info("start connect local engine");
                Publish(0);
                engine = ConnectStreamingEngine(language, hotWordId, 0);
                if (!engine) Publish(-1);
                break;
            case 1:
                if (CenterOnly(language)) break;
                Log::Info("start connect apirec engine");
                engine = ConnectCloud(language, hotWordId);
                break;
            case 2:
                for (int attempt = 0; attempt < 3 && !engine; ++attempt) {
                    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    Log::Info("start connect center engine");
                    Publish(2);
                    engine = ConnectStreamingEngine(language, hotWordId, 2);
                    if (!engine) Publish(-1);
                }
                break;
            default:
                break;
        }
        if (engine) return engine;
    }
    return nullptr;
}

std::unique_ptr<SpeechEngine> SpeechEngineConnector::Reconnect(int kind, int language, const std::string& hotWordId) {
    switch (kind) {
        case 0:
            if (CenterOnly(language)) return nullptr;
            Log::Info("start connect local engine");
            return ConnectStreamingEngine(language, hotWordId, 0);
        case 1: {
            if (CenterOnly(language)) return nullptr;
            Log::Info("start connect apirec engine");
            std::unique_ptr<SpeechEngine> engine = ConnectCloud(language, hotWordId);
            if (!engine) {
                // The client hears of the cloud under its own name: the
                // center engine is not the one that failed.
                Poco::JSON::Object data;
                data.set("status", 0);
                CaptionForwarding::SendUiNotice("CloudNetStatus", 60001, data, WebClientPort);
                Log::Info("send Center engine status2");
            }
            return engine;
        }
        case 2:
            Log::Info("start connect center engine");
            return ConnectStreamingEngine(language, hotWordId, 2);
        default:
            return nullptr;
    }
}

std::unique_ptr<SpeechEngine> SpeechEngineConnector::ConnectCloud(int language, const std::string& hotWordId) {
    const SpeechAccount account = SpeechAccount::FromSettings();
    std::unique_ptr<Poco::Net::WebSocket> socket = ConnectCloudWebsocket(account, language, hotWordId);
    for (int attempt = 1; !socket && attempt < 3; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        socket = ConnectCloudWebsocket(account, language, "");
    }
    if (!socket) return nullptr;
    return std::make_unique<CloudSpeechEngine>(std::move(socket));
}

std::unique_ptr<SpeechEngine> SpeechEngineConnector::ConnectStreamingEngine(int language, const std::string& hotWordId,
                                                                            int kind) {
    std::lock_guard lock(_streamingMutex);
    if (!_maker) {
        Log::Info("no streaming client for engine ", kind);
        return nullptr;
    }
    std::string target;
    if (kind == 0) {
        target = Setting("ServerIP");
        _maker->RequestToken(Setting("CenterAuthorServerIP"));
    } else {
        target = Setting("CenterServerIP");
        ResolveEngineAddress(target, &target);
    }
    if (target.empty()) target = kDefaultEngineTarget;
    if (kind == 2 && _maker->RequestToken(Setting("CenterAuthorServerIP")) == 0) {
        Log::Error("obtain author false");
        return nullptr;
    }
    std::unique_ptr<APIClient> client = _maker->Create(target, kind);
    if (!client || !client->IsConnected()) return nullptr;
    if (kind == 0) {
        Log::Info("Get local enginee status:");
        if (!client->CheckUsable(Setting("EngineeStatusIP"))) return nullptr;
    }
    client->Start(CaptionForwarding::ThreadId(), language, hotWordId);
    return std::make_unique<StreamingEngine>(std::move(client), kind);
}

bool SpeechEngineConnector::ResolveEngineAddress(const std::string& text, std::string* target) {
    if (text.empty()) return false;
    const std::string first = text.substr(0, text.find('.'));
    if (!first.empty() && first.find_first_not_of("0123456789") == std::string::npos) return false;
    const std::string host = text.substr(0, text.find(':'));
    std::string server = Setting("DnsServer");
    if (server.empty()) server = "223.5.5.5";
    const int port = lumo::app::GetServiceConfigInt("DnsPort");
    DnsQueryClient dns;
    std::vector<std::string> addresses;
    if (dns.Lookup(server, static_cast<std::uint16_t>(port > 0 ? port : 53), host, &addresses, kDnsTimeoutMs) == 0 ||
        addresses.empty()) {
        return false;
    }
    const auto colon = text.find(':');
    *target = addresses.front() + (colon == std::string::npos ? ":8099" : text.substr(colon));
    return true;
}

int SpeechEngineConnector::CheckEngine(int kind) {
    std::lock_guard lock(_streamingMutex);
    if (!_maker || (kind != 0 && kind != 2)) return 0;
    std::string target = Setting(kind == 2 ? "CenterServerIP" : "ServerIP");
    if (target.empty()) target = kDefaultEngineTarget;
    if (kind == 2) {
        // The check opens no stream, so nothing keeps this token fresh.
        if (_maker->RequestCheckToken(Setting("CenterAuthorServerIP")) == 0) {
            // The restart this asks for does the waiting; the command thread
            // that asked goes on at once.
            Log::Error("obtain author false");
            CaptionForwarding::PostRecognizerCode(10);
            return 0;
        }
        const std::unique_ptr<APIClient> client = _maker->Create(target, 2);
        return client && client->IsConnected() ? 1 : 0;
    }
    const std::unique_ptr<APIClient> client = _maker->Create(target, 0);
    if (!client || !client->IsConnected()) return 0;
    return client->CheckUsable(Setting("EngineeStatusIP")) ? 1 : 0;
}

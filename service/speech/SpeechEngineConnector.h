#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/speech/APIClient.h"
#include "service/speech/SpeechEngine.h"

// Chooses and connects the recognizer's engine: on a first start it walks
// the preference list (0 the local engine, 1 the cloud websocket, 2 the
// center engine) and takes the first that connects; a restart tries the
// engine of the session once more. The streaming engines' addresses come
// from VELMARO_CONFIG ("ServerIP", "CenterServerIP", "CenterAuthorServerIP",
// "EngineeStatusIP"), read anew for every connection; the center engine's
// host name is resolved by the DNS server of "DnsServer" and "DnsPort"
// (223.5.5.5 and 53 when missing).
//
// Runs on the thread that starts, resumes or restarts the recognizer, which
// waits for it; the engine kind it tries is published in CaptionState while
// it tries, so that a stream's first notices name it.
class SpeechEngineConnector : public EngineConnector {
public:
    // `maker` makes the streaming clients; null: the local and the center
    // engine never connect.
    explicit SpeechEngineConnector(std::shared_ptr<APIClientMaker> maker);

    std::unique_ptr<SpeechEngine> Connect(int kind, const std::vector<int>& preference, int language,
                                          const std::string& hotWordId) override;
    // Whether a fresh client of the local (0) or center (2) engine would
    // connect; never waits longer than the client's own channel wait.
    int CheckEngine(int kind) override;

    // A "host:port" whose host is a name becomes the name's first IPv4
    // address and the port (":8099" when none). False, target unchanged,
    // for a numeric address, an empty text or a name that does not resolve.
    static bool ResolveEngineAddress(const std::string& text, std::string* target);

private:
    std::unique_ptr<SpeechEngine> Walk(const std::vector<int>& preference, int language, const std::string& hotWordId);
    std::unique_ptr<SpeechEngine> Reconnect(int kind, int language, const std::string& hotWordId);
    // Three attempts, 200 ms apart; the later two without the hot-word id.
    std::unique_ptr<SpeechEngine> ConnectCloud(int language, const std::string& hotWordId);
    std::unique_ptr<SpeechEngine> ConnectStreamingEngine(int language, const std::string& hotWordId, int kind);

    const std::shared_ptr<APIClientMaker> _maker;
    std::mutex _streamingMutex;  // one streaming client made at a time
};

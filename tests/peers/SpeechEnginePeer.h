#pragma once

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/HttpPeer.h"
#include "tests/peers/JsonEventChild.h"

namespace lumo::test {

// The local or center speech engine: speech_engine_peer.py (see its header
// for events and commands) on 127.0.0.1 and ::1.
class SpeechEnginePeer {
public:
    // Port 0: any free one. startDelayMs: it listens only after that long.
    explicit SpeechEnginePeer(int port = 0, int startDelayMs = 0);

    int port() const { return _port; }
    std::string target() const { return "127.0.0.1:" + std::to_string(_port); }
    // A command, waiting for its "done".
    void command(const Json::Value& command);
    void reply(const std::string& content, const std::string& code = "000000", const std::string& type = "0",
               const std::string& traceId = "");
    // The requests of stream `stream` until its end (or the time is up).
    std::vector<Json::Value> streamRequests(int stream, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The end event of stream `stream`; null when it did not end in time.
    Json::Value streamEnd(int stream, std::chrono::milliseconds limit = std::chrono::seconds(20));
    JsonEventChild& child() { return *_child; }

private:
    std::unique_ptr<JsonEventChild> _child;
    int _port = 0;
};

// The center's authorisation service as a route "/v1/token" of an HttpPeer:
// every request's Authorization is checked against the signing key; a good
// one is answered with `answer` (its "accesstoken" numbered "TOKEN-N" when it
// holds none), a bad one with 401.
struct TokenAuthority {
    std::string key;
    std::string retcode = "000000";
    Json::Value expiresIn = 7200;
    std::atomic<int> issued{0};
    std::atomic<int> rejected{0};

    HttpPeer::Handler route();
};

// The local engine's status service "/v2/api/check_usable": answers with
// `status` and `body` after `delayMs`.
HttpPeer::Handler CheckUsableRoute(int status, std::string body, int delayMs = 0);

}  // namespace lumo::test

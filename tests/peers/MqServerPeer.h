#pragma once

#include <json/json.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/JsonEventChild.h"

namespace lumo::test {

// The message-queue server stand-in ("qorv.wyn.mq", tests/peers/mq_server.py)
// run by a test: started with its options, ready once it has published its
// port and process id. Its events (JSON objects, "event" naming the kind)
// are read in order; commands go to it as JSON objects. See mq_server.py for
// the options, commands and events.
class MqServerPeer {
public:
    using Clock = std::chrono::steady_clock;

    // Starts build/bin/qorv.wyn.mq with the options and waits for "ready".
    explicit MqServerPeer(const std::vector<std::string>& options = {});

    int port() const { return _port; }
    // The published process id: the launcher's, named "qorv.wyn.mq".
    int pid() const { return _pid; }

    // Sends a command and waits until the peer has carried it out.
    void command(const Json::Value& command);
    // Publishes a message of type 100 with these bytes as its body on the
    // topic, as another client would.
    void publish(const std::string& topic, const std::string& body, const std::string& protocol = "0101");
    // The body bytes of a "frame" event.
    static std::string bodyOf(const Json::Value& frame);
    // The next event that satisfies the test (earlier ones are kept for later
    // calls); a null value when none comes in time.
    Json::Value waitEvent(const std::function<bool(const Json::Value&)>& wanted,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The next event of a kind.
    Json::Value waitEvent(const std::string& kind, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every event that satisfies the test until the time is up.
    std::vector<Json::Value> collect(const std::function<bool(const Json::Value&)>& wanted,
                                     std::chrono::milliseconds duration);
    // Ends the peer at once (SIGKILL), as a crashed server ends.
    void kill() { _child->process().kill(); }

    // Decodes frames with the peer's own codec: one JSON object per frame
    // (or {"bad": reason} for what is no frame).
    static std::vector<Json::Value> decode(const std::string& bytes);

private:
    static std::string launcher();

    std::unique_ptr<JsonEventChild> _child;
    int _port = 0;
    int _pid = 0;
};

}  // namespace lumo::test

#pragma once

#include <json/json.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/JsonEventChild.h"

namespace lumo::test {

// The API gateway module stand-in (tests/peers/gateway_peer.py), a client
// of the message-queue server peer on `mqPort`: ready once logged in and
// subscribed. See gateway_peer.py for its options, commands and events.
class GatewayPeer {
public:
    explicit GatewayPeer(int mqPort, const std::vector<std::string>& options = {});

    // Calls `api` of `module` as the module "gateway-peer", under the given
    // request id or a new one; the request id.
    std::string request(const std::string& module, const std::string& api, const std::string& args,
                        const std::string& requestId = "");
    // Publishes any text on any topic.
    void publish(const std::string& topic, const std::string& text);

    Json::Value waitEvent(const std::function<bool(const Json::Value&)>& wanted,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));
    Json::Value waitEvent(const std::string& kind, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The callback of a request made with request().
    Json::Value waitCallback(const std::string& requestId,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<Json::Value> collect(const std::function<bool(const Json::Value&)>& wanted,
                                     std::chrono::milliseconds duration);

private:
    void command(const Json::Value& command);

    std::unique_ptr<JsonEventChild> _child;
};

}  // namespace lumo::test

#include "tests/peers/GatewayPeer.h"

#include <stdexcept>

#include "tests/support/TestFolders.h"

namespace lumo::test {

GatewayPeer::GatewayPeer(int mqPort, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"/usr/bin/python3", (BinDir() / "gateway_peer.py").string(), "--port",
                                     std::to_string(mqPort)};
    argv.insert(argv.end(), options.begin(), options.end());
    _child = std::make_unique<JsonEventChild>(argv);
    if (waitEvent("ready", std::chrono::seconds(30)).isNull()) {
        throw std::runtime_error("the gateway peer did not get ready");
    }
}

void GatewayPeer::command(const Json::Value& command) {
    _child->send(command);
    const std::string name = command["cmd"].asString();
    const Json::Value done =
        waitEvent([&](const Json::Value& event) { return event["event"] == "done" && event["cmd"] == name; });
    if (done.isNull()) {
        throw std::runtime_error("gateway peer did not carry out " + JsonEventChild::compact(command));
    }
}

std::string GatewayPeer::request(const std::string& module, const std::string& api, const std::string& args,
                                 const std::string& requestId) {
    Json::Value call;
    call["cmd"] = "request";
    if (!requestId.empty()) call["requestId"] = requestId;
    call["module"] = module;
    call["api"] = api;
    call["args"] = args;
    command(call);
    return waitEvent("requested")["requestId"].asString();
}

void GatewayPeer::publish(const std::string& topic, const std::string& text) {
    Json::Value call;
    call["cmd"] = "publish";
    call["topic"] = topic;
    call["text"] = text;
    command(call);
}

Json::Value GatewayPeer::waitEvent(const std::function<bool(const Json::Value&)>& wanted,
                                   std::chrono::milliseconds timeout) {
    return _child->waitEvent(wanted, timeout);
}

Json::Value GatewayPeer::waitEvent(const std::string& kind, std::chrono::milliseconds timeout) {
    return _child->waitEvent(kind, timeout);
}

Json::Value GatewayPeer::waitCallback(const std::string& requestId, std::chrono::milliseconds timeout) {
    return waitEvent(
        [&](const Json::Value& event) { return event["event"] == "callback" && event["requestId"] == requestId; },
        timeout);
}

std::vector<Json::Value> GatewayPeer::collect(const std::function<bool(const Json::Value&)>& wanted,
                                              std::chrono::milliseconds duration) {
    return _child->collect(wanted, duration);
}

}  // namespace lumo::test

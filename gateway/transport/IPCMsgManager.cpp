#include "gateway/transport/IPCMsgManager.h"

#include "gateway/GatewayLog.h"
#include "mqclient/zelk_client.h"

namespace ZelkSdkClient {
namespace {

constexpr int kEnvelopeType = 100;
constexpr const char* kTextProtocol = "0101";

}  // namespace

IPCMsgManager::IPCMsgManager() = default;
IPCMsgManager::~IPCMsgManager() = default;

void IPCMsgManager::bindModuleName(std::function<std::string()> moduleName) { _moduleName = std::move(moduleName); }

std::string IPCMsgManager::moduleName() const { return _moduleName ? _moduleName() : std::string(); }

std::string IPCMsgManager::InboxTopic(const std::string& module) { return kInboxPrefix + module; }

void IPCMsgManager::init(ZELK::zelk_client* client) {
    std::lock_guard lock(_mutex);
    _client = std::make_unique<ZELK::zelk_client>(*client);
}

void IPCMsgManager::sendMsg(const std::string& text, const std::string& kind) {
    const std::string topic = kind == "common" ? kCommonTopic : kGatewayTopic;
    std::lock_guard lock(_mutex);
    if (!_held.empty()) {
        // Earlier envelopes still wait: this one goes after them.
        if (_held.size() >= kHeldLimit) {
            _held.pop_front();
            if (!_heldOverflow)
                Portaxe::LogWarning("gateway transport: too many envelopes wait, the oldest are dropped");
            _heldOverflow = true;
        }
        _held.push_back({text, topic});
        return;
    }
    publishOrHold({text, topic});
}

void IPCMsgManager::publishOrHold(const Held& envelope) {
    // Not logged in yet: kept without asking the client, which would
    // complain of a configuration it has not read yet.
    if (_client && _client->getCurrentConnectStatus() == ZELK::ZELK_LOGGED_IN) {
        const ZELK::zelk_requestMsg message(kEnvelopeType, envelope.topic, envelope.text, 0, 0, kTextProtocol);
        const int result = _client->publish(message);
        if (result == ZELK::ZELK_OK) return;
        if (result != ZELK::ZELK_NOT_CONNECTED) {
            Portaxe::LogError("gateway transport: an envelope to ", envelope.topic,
                              " cannot be sent: ", _client->getLastError(result));
            return;
        }
    }
    _held.push_back(envelope);
}

void IPCMsgManager::onRead(const ZELK::zelk_requestMsg& msg, std::string& type, std::string& data) {
    const std::string topic = msg.getTopic();
    const std::string module = moduleName();
    if (!module.empty() && topic == InboxTopic(module)) {
        type = module;
    } else if (topic == kCommonTopic) {
        type = "common";
    } else {
        type = "mq:" + topic;
        return;
    }
    if (msg.getMsgType() == kEnvelopeType && msg.getProtocol() == kTextProtocol) data = msg.getMsgBody();
}

void IPCMsgManager::onConnect() {
    const std::string module = moduleName();
    std::lock_guard lock(_mutex);
    if (!_client) return;
    if (!module.empty()) _client->subscribe(InboxTopic(module), false);
    _client->subscribe(kCommonTopic, false);
    std::deque<Held> waiting;
    waiting.swap(_held);
    _heldOverflow = false;
    while (!waiting.empty()) {
        publishOrHold(waiting.front());
        waiting.pop_front();
        if (!_held.empty()) {
            // The connection went again: the rest keeps its order.
            _held.insert(_held.end(), waiting.begin(), waiting.end());
            return;
        }
    }
}

void IPCMsgManager::onConnectBroken() {}

void IPCMsgManager::onApiGatewayConnect() {
    Portaxe::LogInfo("gateway transport: the gateway confirmed the subscription");
}

}  // namespace ZelkSdkClient

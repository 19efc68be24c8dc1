#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace ZELK {
class zelk_client;
class zelk_requestMsg;
}  // namespace ZELK

namespace ZelkSdkClient {

// The gateway library's transport over the host's message-queue client.
// Envelopes are plain-text messages (type 100, protocol "0101") on these
// topics:
//   kind "apiGateway" -> "apiGateway"           the gateway module's inbox
//   kind "common"     -> "apiGateway.common"    the common channel
//   to a module       <- "apiGateway.to.MODULE" the module's inbox
// The module's inbox and the common channel are subscribed on every
// connect, with the module name as it is then. Envelopes sent while the
// client is not logged in (or before there is a client) wait, in order and
// at most kHeldLimit of them, and go out on the next connect. Every
// operation may run on any thread.
class IPCMsgManager {
public:
    static constexpr const char* kGatewayTopic = "apiGateway";
    static constexpr const char* kCommonTopic = "apiGateway.common";
    static constexpr const char* kInboxPrefix = "apiGateway.to.";
    static constexpr std::size_t kHeldLimit = 256;

    IPCMsgManager();
    virtual ~IPCMsgManager();
    IPCMsgManager(const IPCMsgManager&) = delete;
    IPCMsgManager& operator=(const IPCMsgManager&) = delete;

    // Where the module's name is read at each connect and read.
    void bindModuleName(std::function<std::string()> moduleName);

    // Keeps a copy of the client: all client objects of a process act as
    // one, so the host's may go.
    virtual void init(ZELK::zelk_client* client);
    virtual void sendMsg(const std::string& text, const std::string& kind);
    // type: the module's name for its inbox, "common" for the common
    // channel, "mq:" and the topic otherwise; data: the envelope of a
    // gateway topic (UTF-8), else empty.
    virtual void onRead(const ZELK::zelk_requestMsg& msg, std::string& type, std::string& data);
    virtual void onConnect();
    virtual void onConnectBroken();
    virtual void onApiGatewayConnect();

    // The topic a module's envelopes arrive on.
    static std::string InboxTopic(const std::string& module);

private:
    struct Held {
        std::string text;
        std::string topic;
    };

    std::string moduleName() const;
    // Publishes or, while there is no logged-in client, keeps; under _mutex.
    void publishOrHold(const Held& envelope);

    std::function<std::string()> _moduleName;
    mutable std::mutex _mutex;
    std::unique_ptr<ZELK::zelk_client> _client;  // guarded by _mutex
    std::deque<Held> _held;                      // guarded by _mutex
    bool _heldOverflow = false;                  // guarded by _mutex
};

}  // namespace ZelkSdkClient

#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mqclient/zelk_callback.h"
#include "platform/window/Messages.h"

namespace ZELK {
class zelk_client;
}

// The service's callback of the message-queue client, run on the client's
// threads. On connect it subscribes the service's five topics and asks for
// the smart pen's status; each message of those topics goes to the main
// window as window message 1231 with a copy of its type and body
// (MqMessage); every message also goes to the gateway bridge.
class MsgCallback : public ZELK::zelk_callback {
public:
    static constexpr const char* kActualTopic = "lumo-pavo-actual";
    static constexpr const char* kUserInfoTopic = "lumo-pavo-userInfo";
    static constexpr const char* kCourseTopic = "lumo-pavo-course";
    static constexpr const char* kListenWriteTopic = "lumo-Ballotix-listenWrite";
    static constexpr const char* kPenTopic = "pen-bussiness-0";

    MsgCallback() = default;

    // Binds the gateway bridge to the client too; the bridge forwards the
    // gateway's calls to the service's own UDP port.
    void SetClient(ZELK::zelk_client* client, int servicePort);
    void SetWindow(platform::WindowHandle window) { _window = window; }
    bool IsConnected() const { return _connected; }
    // Publishes the smart pen's status request on the topic, when connected.
    void RequestPenStatus(const std::string& topic = kPenTopic);

    void onConnect(std::string& clientId) override;
    void onConnectFailure(std::string& clientId, int code, std::string& text) override;
    void onConnectBroken(std::string& clientId, int code, std::string& text) override;
    void onSubscribe(std::string& clientId, std::string& topic) override;
    void onSubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text) override;
    int onRead(const ZELK::zelk_requestMsg& message) override;
    void onGetOnlineUsers(const std::vector<std::string>& users) override;
    void onOtherUserOnlineOffline(std::string& user, int state, std::string& desc) override;
    void onGetReplyMsg(const ZELK::zelk_requestMsg& answer) override;
    // An app-exit message does not end the service.
    void onAppExit(int exitCode) override;

private:
    void Post(const std::string& type, const std::string& body) const;

    std::atomic<ZELK::zelk_client*> _client{nullptr};
    std::atomic<platform::WindowHandle> _window{0};
    std::atomic<bool> _connected{false};
};

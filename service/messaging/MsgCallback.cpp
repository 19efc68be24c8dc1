#include "service/messaging/MsgCallback.h"

#include <memory>

#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"
#include "mqclient/zelk_client.h"
#include "platform/DebugOutput.h"
#include "platform/window/Window.h"
#include "service/messaging/MqBusinessBody.h"
#include "service/messaging/MqMessage.h"
#include "service/messaging/thirdBusiness.h"

namespace {

constexpr const char* kPenStatusRequest =
    R"({"from":"lumo","Timestamp":"12345678","directives":"getPenStatus","args":{}})";
constexpr int kBusinessType = 100;

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The body of a message: a plain text as it is, a business message's data.
std::string BodyOf(const ZELK::zelk_requestMsg& message) {
    if (message.getMsgType() != kBusinessType) return {};
    if (message.getProtocol() == "0101") return message.getMsgBody();
    if (message.getProtocol() == "0201") return ReadBusinessData(message.getMsgBody());
    return {};
}

// What a message on "lumo-pavo-actual" asks for; empty for nothing.
std::string ActualType(const std::string& body) {
    if (Holds(body, "appExit")) return "appExit";
    if (Holds(body, "toolbar")) return "startRecord";
    if (Holds(body, "smartPen") || Holds(body, "messagePen")) return "messagePen";
    return {};
}

}  // namespace

void MsgCallback::SetClient(ZELK::zelk_client* client, int servicePort) {
    _client = client;
    thirdBusiness::GetInstance().Init("lumo", client, servicePort);
}

void MsgCallback::RequestPenStatus(const std::string& topic) {
    Log::Info("sendrequest to get smart_pen status", kPenStatusRequest);
    const ZELK::zelk_requestMsg request(kBusinessType, topic, BuildPenStatusBody(kPenStatusRequest), 0, 0, "0201");
    ZELK::zelk_client* client = _client;
    if (_connected && client != nullptr) client->publish(request, 2147483647);
}

void MsgCallback::onConnect(std::string& clientId) {
    (void)clientId;
    _connected = true;
    Log::Info("mq login sucess");
    if (ZELK::zelk_client* client = _client) {
        client->subscribe(kActualTopic, false);
        for (const char* topic : {kUserInfoTopic, kCourseTopic, kListenWriteTopic, kPenTopic}) {
            client->subscribe(topic, true);
        }
    }
    thirdBusiness::GetInstance().OnMQConnect(true);
}

void MsgCallback::onConnectFailure(std::string& clientId, int code, std::string& text) {
    _connected = false;
    Log::Info("mq login fail", clientId, " ", code, " ", text);
}

void MsgCallback::onConnectBroken(std::string& clientId, int code, std::string& text) {
    _connected = false;
    thirdBusiness::GetInstance().OnMQConnect(false);
    Log::Info("mq exception exit ", clientId, " ", code, " ", text);
}

void MsgCallback::onSubscribe(std::string& clientId, std::string& topic) {
    Log::Info("mq subscribe topic sucess", clientId, " ", topic, " ");
    if (topic == kUserInfoTopic) {
        if (ZELK::zelk_client* client = _client) client->getPersistentTopicMsgs(topic);
    } else if (topic == kPenTopic) {
        RequestPenStatus(topic);
    }
}

void MsgCallback::onSubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text) {
    Log::Info("mq subscribe topic fail", clientId, " ", topic, " ", code, " ", text);
}

int MsgCallback::onRead(const ZELK::zelk_requestMsg& message) {
    const std::string topic = message.getTopic();
    Log::Info("mq on read", topic);
    const std::string body = BodyOf(message);
    if (topic == kActualTopic) {
        Log::Info("mq on read body", log_mask_secrets(body));
        if (const std::string type = ActualType(body); !type.empty()) Post(type, body);
    } else if (topic == kUserInfoTopic) {
        Post("userInfo", body);
    } else if (topic == kCourseTopic) {
        Post("course", body);
    } else if (topic == kListenWriteTopic) {
        Post("listenWrite", body);
    } else if (topic == kPenTopic) {
        Post("messagePen", body);
    }
    thirdBusiness::GetInstance().OnReadMQMsg(message);
    return 0;
}

void MsgCallback::Post(const std::string& type, const std::string& body) const {
    auto message = std::make_unique<MqMessage>(MqMessage{type, body});
    platform::Window::postPayload(_window, MqMessage::kWindowMessage, message);
}

void MsgCallback::onGetOnlineUsers(const std::vector<std::string>& users) {
    std::string text = "zelk_callback>>>>在线用户：";
    for (const std::string& user : users) text += user + " ";
    platform::DebugOutput::write(text);
}

void MsgCallback::onOtherUserOnlineOffline(std::string& user, int state, std::string& desc) {
    platform::DebugOutput::write(state == 0 ? "zelk_callback>>>>" + user + "上线了"
                                            : "zelk_callback>>>>" + user + "下线了，原因：" + desc);
}

void MsgCallback::onGetReplyMsg(const ZELK::zelk_requestMsg& answer) {
    const std::string rule(33, '=');
    platform::DebugOutput::write(rule + "\n" + log_mask_secrets(answer.getMsgBody()) + "\n" + rule);
}

void MsgCallback::onAppExit(int exitCode) { (void)exitCode; }

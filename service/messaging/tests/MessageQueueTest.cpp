// The service's message-queue link against the server stand-in and the
// gateway module stand-in: subscriptions, the smart pen's status request,
// messages handed to a window as copies, and gateway calls forwarded to the
// service's own UDP port.
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "service/messaging/MqBusinessBody.h"
#include "service/messaging/MqConnection.h"
#include "service/messaging/MqMessage.h"
#include "service/messaging/thirdBusiness.h"
#include "tests/peers/GatewayPeer.h"
#include "tests/peers/MqClientConfig.h"
#include "tests/peers/MqServerPeer.h"
#include "tests/support/LogCapture.h"
#include "zelkMsg.pb.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::GatewayPeer;
using lumo::test::MqServerPeer;

// A window of the test's thread that keeps the message-queue messages it
// gets; the test serves its queue while it waits.
class MessageCatcher : public platform::Window {
public:
    MessageCatcher() { create("MqCatcher", "mq catcher"); }
    ~MessageCatcher() override {
        if (exists()) destroy();
    }

    std::vector<MqMessage> waitFor(std::size_t count, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto& queue = platform::MessageQueue::current();
        while (_received.size() < count && std::chrono::steady_clock::now() < deadline) {
            platform::Message message;
            if (queue.peekMessage(message)) {
                queue.dispatch(message);
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        return _received;
    }

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id == MqMessage::kWindowMessage) {
            _received.push_back(*reinterpret_cast<const MqMessage*>(wParam));
            return 0;
        }
        return defaultHandling(id, wParam, lParam);
    }

private:
    std::vector<MqMessage> _received;
};

// A frame of a type (on a topic) that a connection sent to the server.
lumo::test::JsonEventChild::Predicate FrameOf(int type, const Json::Value& conn, const std::string& topic = "") {
    return [=](const Json::Value& event) {
        return event["event"] == "frame" && event["type"] == type && event["conn"] == conn &&
               (topic.empty() || event["topic"] == topic);
    };
}

// The service's own UDP port, taken by the test to read what the bridge sends.
class OwnPort {
public:
    OwnPort() : _socket(Poco::Net::SocketAddress("127.0.0.1", 0)) { _socket.setReceiveTimeout(Poco::Timespan(10, 0)); }
    int port() const { return _socket.address().port(); }
    Poco::JSON::Object::Ptr next() {
        char buffer[65536];
        Poco::Net::SocketAddress sender;
        const int size = _socket.receiveFrom(buffer, sizeof buffer, sender);
        return Poco::JSON::Parser().parse(std::string(buffer, size)).extract<Poco::JSON::Object::Ptr>();
    }

private:
    Poco::Net::DatagramSocket _socket;
};

TEST(MqBusinessBody, BuildsThePenStatusRequestAndReadsWhatABodyHolds) {
    const std::string body = BuildPenStatusBody("{}");
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body[0], '\x0a');
    ZELK::BusinessMsg message;
    ASSERT_TRUE(message.ParseFromString(body));
    EXPECT_EQ(static_cast<unsigned char>(body[1]), message.msghead().ByteSizeLong());
    EXPECT_EQ(message.msghead().msgtype(), "0064");
    EXPECT_EQ(message.msghead().sourceid(), "lumoclient");
    EXPECT_EQ(message.msghead().destid(), "unknow");
    EXPECT_EQ(message.type(), "messagePen");
    EXPECT_EQ(ReadBusinessData(body), "{}");

    // Only field 3, nothing, and bytes that are no message.
    EXPECT_EQ(ReadBusinessData(std::string("\x1a\x02hi", 4)), "hi");
    EXPECT_EQ(ReadBusinessData(""), "");
    EXPECT_EQ(ReadBusinessData("\xff\xff\xff"), "");
}

TEST(MqConnection, TellsEveryErrorCodeByTheLibrarysText) {
    EXPECT_EQ(MqConnection::ErrorText(0), "正确");
    EXPECT_EQ(MqConnection::ErrorText(21), "连接还未建立");
    EXPECT_EQ(MqConnection::ErrorText(26), "主题不存在");
    EXPECT_EQ(MqConnection::ErrorText(27), "错误编码号超出范围");
    EXPECT_EQ(MqConnection::ErrorText(-1), "错误编码号超出范围");
}

TEST(MqConnection, SubscribesAsksThePenHandsMessagesOverAndForwardsGatewayCalls) {
    MqServerPeer server;
    GatewayPeer gateway(server.port());
    OwnPort ownPort;
    MessageCatcher window;
    MqConnection connection(lumo::test::writeClientConfig());
    lumo::test::LogCapture log;
    ASSERT_TRUE(connection.Init(window.handle(), ownPort.port()));
    const Json::Value login = server.waitEvent([](const Json::Value& e) {
        return e["event"] == "frame" && e["type"] == 1 && e["fields"]["clientId"] == "lumo-client";
    });
    ASSERT_FALSE(login.isNull());
    const Json::Value service = login["conn"];

    // The five topics in order, the first without qos, then the gateway's.
    std::vector<std::pair<std::string, int>> subscribed;
    while (subscribed.size() < 7) {
        const Json::Value frame = server.waitEvent(FrameOf(3, service));
        ASSERT_FALSE(frame.isNull()) << subscribed.size();
        subscribed.emplace_back(frame["fields"]["topic"].asString(), frame["qos"].asInt());
    }
    const std::vector<std::pair<std::string, int>> expected = {
        {"lumo-pavo-actual", 0}, {"lumo-pavo-userInfo", 1}, {"lumo-pavo-course", 1},  {"lumo-Ballotix-listenWrite", 1},
        {"pen-bussiness-0", 1},  {"apiGateway.to.lumo", 0}, {"apiGateway.common", 0},
    };
    EXPECT_EQ(subscribed, expected);
    EXPECT_TRUE(connection.IsLogin());

    // The stored user information is asked for; the pen's status too.
    const Json::Value stored = server.waitEvent(FrameOf(8, service));
    EXPECT_EQ(stored["fields"]["topic"], "lumo-pavo-userInfo");
    const Json::Value pen = server.waitEvent(FrameOf(100, service, "pen-bussiness-0"));
    EXPECT_EQ(pen["topic"], "pen-bussiness-0");
    EXPECT_EQ(pen["protocol"], "0201");
    EXPECT_EQ(pen["reply"], 0);
    EXPECT_EQ(pen["qos"], 0);
    ZELK::BusinessMsg request;
    ASSERT_TRUE(request.ParseFromString(MqServerPeer::bodyOf(pen)));
    EXPECT_EQ(request.data(), R"({"from":"lumo","Timestamp":"12345678","directives":"getPenStatus","args":{}})");
    connection.RequestPenStatus();
    EXPECT_FALSE(server.waitEvent(FrameOf(100, service, "pen-bussiness-0")).isNull());

    // Each message its own copy, in order; nothing for a body without a keyword.
    server.publish("lumo-pavo-actual", R"({"from":"toolbar"})");
    server.publish("lumo-pavo-actual", R"({"nothing":"here"})");
    server.publish("lumo-pavo-userInfo", R"({"n":1,"sso_tgt":"TGT-secret-1"})");
    server.publish("lumo-pavo-userInfo", R"({"n":2})");
    ZELK::BusinessMsg course;
    course.mutable_msghead()->set_msgtype("0064");
    course.set_type("course");
    course.set_data(R"({"courseId":"c-9"})");
    server.publish("lumo-pavo-course", course.SerializePartialAsString(), "0201");
    server.publish("pen-bussiness-0", R"({"directives":"x"})");
    const std::vector<MqMessage> received = window.waitFor(5);
    ASSERT_EQ(received.size(), 5u);
    const std::pair<const char*, const char*> wanted[] = {
        {"startRecord", R"({"from":"toolbar"})"},
        {"userInfo", R"({"n":1,"sso_tgt":"TGT-secret-1"})"},
        {"userInfo", R"({"n":2})"},
        {"course", R"({"courseId":"c-9"})"},
        {"messagePen", R"({"directives":"x"})"},
    };
    for (std::size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].type, wanted[i].first) << i;
        EXPECT_EQ(received[i].body, wanted[i].second) << i;
    }

    // Gateway calls reach the service's own port in order, each with an id of its own.
    const std::string first = gateway.request("lumo", "record", R"({"op":"query"})");
    const std::string second = gateway.request("lumo", "record", R"({"op":"query"})");
    const Poco::JSON::Object::Ptr one = ownPort.next();
    const Poco::JSON::Object::Ptr two = ownPort.next();
    EXPECT_EQ(one->getValue<std::string>("req"), "thirdbusiness");
    EXPECT_EQ(one->getObject("data")->getValue<std::string>("sRequestid"), first);
    EXPECT_EQ(one->getObject("data")->getValue<std::string>("sCmd"), "record");
    EXPECT_EQ(one->getObject("data")->getValue<std::string>("sParas"), "{\"op\":\"query\"}\n");
    EXPECT_EQ(two->getObject("data")->getValue<std::string>("sRequestid"), second);
    EXPECT_NE(one->getValue<int>("id"), two->getValue<int>("id"));
    EXPECT_EQ(gateway.waitEvent("ack")["requestId"], first);

    thirdBusiness::GetInstance().SendCallback(first, R"({"op":"query","retCode":"0","retMes":"未开启录制"})");
    const Json::Value answer = gateway.waitCallback(first);
    EXPECT_EQ(answer["res"], 200);
    EXPECT_EQ(answer["args"]["retMes"], "未开启录制");

    connection.Logout();
    EXPECT_FALSE(connection.IsLogin());
    EXPECT_FALSE(server.waitEvent(FrameOf(2, service)).isNull());
    EXPECT_EQ(connection.GetPersistentTopicMsgs("lumo-pavo-course"), "lumo-pavo-course");
    EXPECT_FALSE(log.contains("TGT-secret-1"));
}

}  // namespace

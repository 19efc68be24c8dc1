// The gateway library with its own transport over a real message-queue
// client, against the server stand-in and the gateway module stand-in.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "gateway/SdkApiHandler.h"
#include "gateway/transport/IPCMsgManager.h"
#include "mqclient/zelk_client.h"
#include "tests/peers/GatewayPeer.h"
#include "tests/peers/MqClientConfig.h"
#include "tests/peers/MqServerPeer.h"
#include "tests/support/WaitUntil.h"

namespace Portaxe {
namespace {

using namespace std::chrono_literals;
using lumo::test::GatewayPeer;
using lumo::test::MqServerPeer;

// A host's callback: the connection's events and every message go to the
// gateway library, as the service's own callback hands them on.
class HostCallback : public ZELK::zelk_callback {
public:
    explicit HostCallback(SdkApiHandler& gateway) : _gateway(gateway) {}
    void onConnect(std::string&) override {
        _gateway.onMQConnect();
        connected = true;
    }
    void onConnectBroken(std::string&, int, std::string&) override { _gateway.onMQConnectBroken(); }
    int onRead(const ZELK::zelk_requestMsg& message) override {
        _gateway.onReadMQMsg(message);
        return 0;
    }
    std::atomic<bool> connected{false};

private:
    SdkApiHandler& _gateway;
};

// The frame events of the server peer for a topic's subscription.
bool SubscriptionOf(const Json::Value& event, const std::string& topic) {
    return event["event"] == "frame" && event["type"] == 3 && event["fields"]["topic"] == topic;
}

TEST(GatewayTransport, RegistersOnConnectServesCallsAndCallsThroughTheGateway) {
    MqServerPeer server;
    GatewayPeer gateway(server.port(), {"--echo-module", "echo"});
    SdkApiHandler handler(std::make_unique<ZelkSdkClient::IPCMsgManager>());
    HostCallback callback(handler);
    ZELK::zelk_client client(lumo::test::writeClientConfig(), &callback);
    ASSERT_EQ(client.init(), 0);
    ASSERT_EQ(handler.initSDK(
                  "tester", &client,
                  [&](const std::string& id, const std::string&, const std::string& args, void*) {
                      handler.sendCallback({id, args, kSuccess});
                  },
                  nullptr),
              1);

    // Sent before the connection: it waits for it.
    std::promise<int> registered;
    handler.registerApi({"REG-1", "record"}, [&](int code, void*) { registered.set_value(code); });
    ASSERT_EQ(client.login(), 0);
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return callback.connected.load(); }, 30s));
    EXPECT_FALSE(
        server.waitEvent([](const Json::Value& e) { return SubscriptionOf(e, "apiGateway.to.tester"); }).isNull());
    EXPECT_FALSE(
        server.waitEvent([](const Json::Value& e) { return SubscriptionOf(e, "apiGateway.common"); }).isNull());
    auto registration = registered.get_future();
    ASSERT_EQ(registration.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(registration.get(), 200);
    const Json::Value seen = gateway.waitEvent("registered");
    EXPECT_EQ(seen["module"], "tester");
    EXPECT_EQ(seen["api"], "record");
    EXPECT_EQ(seen["requestId"], "REG-1");

    // Served: the receipt, then the handler's answer.
    const std::string id = gateway.request("tester", "record", R"({"op":"query","课":"文"})");
    const Json::Value ack = gateway.waitEvent("ack");
    EXPECT_EQ(ack["requestId"], id);
    EXPECT_EQ(ack["res"], 100);
    const Json::Value answer = gateway.waitCallback(id);
    EXPECT_EQ(answer["res"], 200);
    EXPECT_EQ(answer["args"]["课"], "文");

    // Called: through the gateway to another module and back.
    std::mutex mutex;
    std::vector<std::string> heard;
    handler.invokeApi(
        GatewayRequest{"CALL-1", "echo", "ping", R"({"n":1})", 3000, false}, nullptr,
        [&](int code, void*) {
            std::lock_guard lock(mutex);
            heard.push_back("response " + std::to_string(code));
        },
        [&](int code, const std::string& args, void*) {
            std::lock_guard lock(mutex);
            heard.push_back("callback " + std::to_string(code) + " " + args);
        });
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return heard.size() == 2;
        },
        10s));
    EXPECT_EQ(heard, (std::vector<std::string>{"response 100", "callback 200 {\"n\":1}\n"}));

    handler.broadcastApi("record", R"({"op":"stop"})", true);
    const Json::Value broadcast = gateway.waitEvent("broadcast");
    EXPECT_EQ(broadcast["from"], "tester");
    EXPECT_EQ(broadcast["args"]["op"], "stop");

    client.logout();
    client.fini();
}

}  // namespace
}  // namespace Portaxe

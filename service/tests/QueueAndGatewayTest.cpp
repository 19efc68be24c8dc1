// Velmaro with the message-queue server stand-in and the gateway module
// stand-in, seen from outside: its subscriptions and the smart pen's status
// request, the keep-alive's queue state, queue messages turned into notices
// to the web-page client, the gateway's "record" API, and its log-out.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/window/Window.h"
#include "tests/peers/GatewayPeer.h"
#include "tests/peers/MqClientConfig.h"
#include "tests/peers/MqServerPeer.h"
#include "tests/peers/ServiceProgram.h"
#include "zelkMsg.pb.h"

namespace fs = std::filesystem;
using lumo::test::GatewayPeer;
using lumo::test::MqServerPeer;
using lumo::test::ServiceProgram;
using lumo::test::UdpPeer;

namespace {

using namespace std::chrono_literals;

constexpr const char* kPenRequest = R"({"from":"lumo","Timestamp":"12345678","directives":"getPenStatus","args":{}})";

// The service's configuration of the queue client, beside the program.
void WriteQueueConfig(const ServiceProgram& program) {
    fs::create_directories(program.file("config"));
    fs::copy_file(lumo::test::writeClientConfig(), program.file("config/config.xml"),
                  fs::copy_options::overwrite_existing);
}

// The service's connection to the server: the one that logs in as the
// configured client.
Json::Value ServiceConnection(MqServerPeer& server) {
    return server.waitEvent(
        [](const Json::Value& e) {
            return e["event"] == "frame" && e["type"] == 1 && e["fields"]["clientId"] == "lumo-client";
        },
        30s)["conn"];
}

lumo::test::JsonEventChild::Predicate FrameOf(int type, const Json::Value& conn, const std::string& topic = "") {
    return [=](const Json::Value& event) {
        return event["event"] == "frame" && event["type"] == type && event["conn"] == conn &&
               (topic.empty() || event["topic"] == topic);
    };
}

void ExpectPenRequest(const Json::Value& frame) {
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame["protocol"], "0201");
    EXPECT_EQ(frame["reply"], 0);
    EXPECT_EQ(frame["qos"], 0);
    ZELK::BusinessMsg request;
    ASSERT_TRUE(request.ParseFromString(MqServerPeer::bodyOf(frame)));
    EXPECT_EQ(request.type(), "messagePen");
    EXPECT_EQ(request.data(), kPenRequest);
    EXPECT_EQ(request.msghead().msgtype(), "0064");
    EXPECT_EQ(request.msghead().sourceid(), "lumoclient");
    EXPECT_EQ(request.msghead().destid(), "unknow");
    EXPECT_EQ(request.msghead().timestamp(), "");
    EXPECT_EQ(request.msghead().checksum(), "");
}

// The next datagram for the client that passes the test; others (such as
// the data folder's offer) are passed over.
std::optional<std::string> NextOf(UdpPeer& client, const std::function<bool(const std::string&)>& wanted,
                                  int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto datagram = client.next(static_cast<int>(left.count()));
        if (!datagram) return std::nullopt;
        if (wanted(*datagram)) return datagram;
    }
    return std::nullopt;
}

// A state notice of the service, but the device list's ("boxDeviceInfo",
// sent after the first keep-alive).
bool IsNotice(const std::string& datagram) {
    return datagram.find(R"("id":60001,)") != std::string::npos &&
           datagram.find(R"("req":"boxDeviceInfo")") == std::string::npos;
}

std::string KeepAlive(const UdpPeer& client, int id) {
    return R"({"req":"keeplive","id":)" + std::to_string(id) + R"(,"data":{"uiport":)" + std::to_string(client.port()) +
           "}}";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Velmaro started with its queue client's configuration beside it, and its
// connection to the server peer.
struct ServiceOnQueue {
    explicit ServiceOnQueue(const std::vector<std::string>& args = {}) {
        WriteQueueConfig(program);
        service = program.start(args);
        conn = ServiceConnection(server);
    }

    MqServerPeer server;
    ServiceProgram program;
    std::unique_ptr<lumo::test::ChildProcess> service;
    Json::Value conn;
};

// Every log file of the run, and what the program printed.
std::string EverythingLogged(const ServiceProgram& program) {
    std::string all = program.output();
    for (const auto& entry : fs::directory_iterator(program.file("log"))) all += ReadFile(entry.path());
    return all;
}

TEST(VelmaroQueue, SubscribesAsksThePenReportsTheQueueAndLogsOutWhenItEnds) {
    ServiceOnQueue run;
    auto& [server, program, service, conn] = run;
    ASSERT_FALSE(conn.isNull()) << program.log();

    const std::pair<const char*, int> topics[] = {{"lumo-pavo-actual", 0},
                                                  {"lumo-pavo-userInfo", 1},
                                                  {"lumo-pavo-course", 1},
                                                  {"lumo-Ballotix-listenWrite", 1},
                                                  {"pen-bussiness-0", 1}};
    for (const auto& [topic, qos] : topics) {
        const Json::Value frame = server.waitEvent(FrameOf(3, conn));
        ASSERT_FALSE(frame.isNull()) << topic;
        EXPECT_EQ(frame["fields"]["topic"], topic);
        EXPECT_EQ(frame["qos"], qos) << topic;
    }
    ExpectPenRequest(server.waitEvent(FrameOf(100, conn, "pen-bussiness-0")));
    ASSERT_TRUE(program.waitRunning()) << program.log();

    UdpPeer client("webclient_peer");
    client.send("lumo", KeepAlive(client, 7));
    const auto reply = NextOf(client, [](const std::string& d) { return d.find(R"("rsp":200)") != std::string::npos; });
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find(R"("mqConnectStatus":true)"), std::string::npos) << *reply;

    // A log-in asks for the pen's status once more.
    client.send(
        "lumo",
        R"({"req":"recharge","id":8,"data":{"userId":"t1","subject":"s","className":"c","phase":"p","userName":"n"}})");
    ExpectPenRequest(server.waitEvent(FrameOf(100, conn, "pen-bussiness-0")));

    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    EXPECT_FALSE(server.waitEvent(FrameOf(2, conn), 1s).isNull()) << "no log-out before the end";
    const std::string gatewayLog = ReadFile(program.file("log/Portaxe.log"));
    EXPECT_NE(gatewayLog.find("Portaxe::Loaded!"), std::string::npos);
}

TEST(VelmaroQueue, TheFirstKeepAliveSaysTheQueueIsDownWithoutItsServer) {
    ServiceProgram program;
    WriteQueueConfig(program);
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    UdpPeer client("webclient_peer");
    client.send("lumo", KeepAlive(client, 7));
    const auto reply = NextOf(client, [](const std::string& d) { return d.find(R"("rsp":200)") != std::string::npos; });
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find(R"("mqConnectStatus":false)"), std::string::npos) << *reply;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(VelmaroQueue, QueueMessagesBecomeNoticesToTheClientWithoutTheTicketInAnyLog) {
    ServiceOnQueue run;
    auto& [server, program, service, conn] = run;
    ASSERT_TRUE(program.waitRunning()) << program.log();
    UdpPeer client("webclient_peer");
    client.send("lumo", KeepAlive(client, 7));
    ASSERT_TRUE(NextOf(client, [](const std::string& d) { return d.find(R"("rsp":200)") != std::string::npos; }));
    // The stored log-ins (none yet) are asked for at the subscription and
    // again after the first keep-alive's answer.
    for (int request = 0; request < 2; ++request) {
        ASSERT_FALSE(server.waitEvent(FrameOf(8, conn, "lumo-pavo-userInfo")).isNull());
        ASSERT_FALSE(
            server.waitEvent([](const Json::Value& e) { return e["event"] == "answered" && e["kind"] == 1009; })
                .isNull());
    }

    server.publish("lumo-pavo-userInfo",
                   R"(x{"directives":"homeUserLoginSuccess","arg":{"userInfo":{"login_name":"ln",)"
                   R"("nick_name":"nn","sso_tgt":"TGT-queue-secret","uid":"u1","sso_mac":"m"}}})");
    const std::string data = R"({"data":{"from":"wyn","isWyn":true,"loginCount":2,"loginName":"ln","mac":"m",)"
                             R"("tgt":"TGT-queue-secret","userId":"u1","userName":"nn"},"id":60001,"req":")";
    EXPECT_EQ(NextOf(client, IsNotice), data + R"(loginSucess"})");

    // A start from the home toolbar: an empty notice, and the stored log-in,
    // asked for again, now opens captions.
    server.publish("lumo-pavo-actual", R"({"from":"toolbar"})");
    EXPECT_EQ(NextOf(client, IsNotice), R"({"data":{},"id":60001,"req":""})");
    EXPECT_EQ(NextOf(client, IsNotice), data + R"(openCaption"})");
    EXPECT_TRUE(program.waitLog(R"(onMQMessageEvent:appid:msgType:startRecordmsg:{"from":"toolbar"})"))
        << program.log();

    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    const std::string logged = EverythingLogged(program);
    EXPECT_NE(logged.find(R"("sso_tgt":"***")"), std::string::npos);
    EXPECT_EQ(logged.find("TGT-queue-secret"), std::string::npos);
}

TEST(VelmaroQueue, TheGatewaysRecordApiAnswersEveryQueryInOrder) {
    MqServerPeer server;
    GatewayPeer gateway(server.port());
    ServiceProgram program;
    WriteQueueConfig(program);
    auto service = program.start();
    const Json::Value registered = gateway.waitEvent("registered", 30s);
    EXPECT_EQ(registered["module"], "lumo");
    EXPECT_EQ(registered["api"], "record");
    EXPECT_EQ(registered["res"], 200);

    const std::string first = gateway.request("lumo", "record", R"({"op":"query"})");
    const std::string second = gateway.request("lumo", "record", R"({"op":"query"})");
    // Events come in the order the gateway got them.
    const Json::Value callbacks[] = {gateway.waitEvent("callback"), gateway.waitEvent("callback")};
    EXPECT_EQ(callbacks[0]["requestId"], first);
    EXPECT_EQ(callbacks[1]["requestId"], second);
    for (const Json::Value& callback : callbacks) {
        EXPECT_EQ(callback["res"], 200);
        EXPECT_EQ(lumo::test::JsonEventChild::compact(callback["args"]),
                  R"({"op":"query","retCode":"0","retMes":"未开启录制"})");
    }

    // Two calls alike to the byte, back to back, are both served.
    gateway.request("lumo", "record", R"({"op":"query"})", "same-id");
    gateway.request("lumo", "record", R"({"op":"query"})", "same-id");
    for (int call = 0; call < 2; ++call) EXPECT_EQ(gateway.waitEvent("callback")["requestId"], "same-id") << call;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(VelmaroQueue, TheWynClientsQuitLogsTheQueueOut) {
    ServiceOnQueue run({"--pp=wyn", "end"});
    auto& [server, program, service, conn] = run;
    ASSERT_TRUE(program.waitRunning()) << program.log();
    // The client quits once the service is on the queue (its last subscription's
    // pen request went out), as it does in use.
    ASSERT_FALSE(server.waitEvent(FrameOf(100, conn, "pen-bussiness-0")).isNull()) << program.log();
    ASSERT_TRUE(platform::Window::postMessage(platform::Window::findByClass("Velmaro"), 3045));
    EXPECT_FALSE(server.waitEvent(FrameOf(2, conn)).isNull()) << program.log();
    EXPECT_TRUE(program.waitLog("<------------app quit"));
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

}  // namespace

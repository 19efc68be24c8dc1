// The service's end of the local UDP channel with real datagrams on
// loopback: its server, its action words and its event. The rules of the
// receive loop itself are tested on LocalUdpReceiver.
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/runtime/tests/UdpEventRecorder.h"
#include "service/events/EventHub.h"
#include "service/messaging/LocalUdpServer.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

using Received = lumo::test::UdpEventRecorder::Received;

int FreePort() {
    Poco::Net::DatagramSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    return probe.address().port();
}

class LocalUdpServerTest : public testing::Test {
protected:
    void SetUp() override {
        _server = std::make_unique<LocalUdpServer>(FreePort());
        _server->Start();
        _target = Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(_server->GetPort()));
        // The loop binds on its own thread: wait until a datagram gets through.
        for (int i = 0; i < 200 && subscriber.waitFor(1, 0ms).empty(); ++i) {
            send(R"({"req":"keeplive","id":0,"data":{}})");
            subscriber.waitFor(1, 50ms);
        }
        ASSERT_FALSE(subscriber.waitFor(1, 0ms).empty()) << "the server does not answer";
        _base = subscriber.waitFor(1, 0ms).size();
    }

    void send(const std::string& text) { _socket.sendTo(text.data(), static_cast<int>(text.size()), _target); }
    // The requests raised after the set-up's own.
    std::vector<Received> waitFor(std::size_t count, std::chrono::milliseconds limit = 10s) {
        auto all = subscriber.waitFor(_base + count, limit);
        return std::vector<Received>(all.begin() + static_cast<long>(std::min(_base, all.size())), all.end());
    }

    lumo::test::LogCapture log;
    lumo::test::UdpEventRecorder subscriber{EventHub::Instance()->UdpEvent()};
    std::unique_ptr<LocalUdpServer> _server;
    Poco::Net::SocketAddress _target;
    Poco::Net::DatagramSocket _socket{Poco::Net::SocketAddress("127.0.0.1", 0), false};
    std::size_t _base = 0;
};

TEST_F(LocalUdpServerTest, RaisesEachRequestWithItsCommandAndSender) {
    send(R"({"req":"keeplive","id":1,"data":{}})");
    send(R"({"req":"nosuchword","id":7,"data":{"b":1,"a":"x"}})");
    send(R"({"req":"pause","id":-3,"data":"text"})");
    send(R"({"req":"recordwnd","id":"12","data":5})");
    const auto got = waitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].command, 5);
    EXPECT_EQ(got[0].id, 1);
    EXPECT_EQ(got[0].data, "{\n}");
    EXPECT_EQ(got[0].sender.port(), _socket.address().port());
    EXPECT_EQ(got[1].command, 999);
    EXPECT_EQ(got[1].req, "nosuchword");
    EXPECT_EQ(got[1].data, "{\n  \"a\": \"x\",\n  \"b\": 1\n}");
    EXPECT_EQ(got[2].command, 12);
    EXPECT_EQ(got[2].id, -3);
    EXPECT_EQ(got[2].data, "text");
    EXPECT_EQ(got[3].command, 83);
    EXPECT_EQ(got[3].id, 12);
    EXPECT_EQ(got[3].data, "5");
}

TEST(LocalUdpServer, StartsOnceAndStopsPromptly) {
    lumo::test::LogCapture log;
    auto server = std::make_unique<LocalUdpServer>(FreePort());
    EXPECT_EQ(server->GetState(), LocalUdpServer::kStopped);
    EXPECT_EQ(server->Start(), 0);
    EXPECT_EQ(server->Start(), 0);
    EXPECT_EQ(server->GetState(), LocalUdpServer::kRunning);
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    server.reset();
    // Generous: only a stop that never wakes the receiving thread fails it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 30s);
    EXPECT_TRUE(log.contains("Starting UDP server, host: 0.0.0.0:")) << log.text();
    EXPECT_TRUE(log.contains("(bound to 127.0.0.1:")) << log.text();
}

// A port taken by another program fails the start, so the caller's search goes on.
TEST(LocalUdpServer, APortThatIsTakenFailsTheStart) {
    Poco::Net::DatagramSocket held(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    LocalUdpServer server(held.address().port());
    EXPECT_THROW(server.Start(), Poco::Exception);
    EXPECT_EQ(server.GetState(), LocalUdpServer::kStopped);
}

}  // namespace

// The shared receive loop of the local UDP channels with real datagrams on
// loopback: what it raises, what it drops, what it logs and what it
// survives.
#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "common/runtime/LocalUdpReceiver.h"
#include "common/runtime/ThreadBase.h"
#include "common/runtime/tests/UdpEventRecorder.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

const char* const kWords[] = {"keeplive", "pause", "resume"};

using Received = lumo::test::UdpEventRecorder::Received;

// The bytes waiting in the receive queue of the UDP socket bound to the
// port on 127.0.0.1, as the kernel's table shows them; -1 when there is
// no such socket.
long WaitingBytes(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // header
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
    char local[64];
    unsigned long sent = 0, waiting = 0;
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue ...
        if (std::sscanf(line.c_str(), "%*s %63s %*s %*s %lx:%lx", local, &sent, &waiting) == 3 &&
            std::string(local) == wanted) {
            return static_cast<long>(waiting);
        }
    }
    return -1;
}

// A receiver on a port of the system's choice, running on its own thread.
class LocalUdpReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        bind();
        start();
    }
    void bind() {
        _receiver = std::make_unique<LocalUdpReceiver>(0, ActionTable(kWords), event);
        _receiver->Bind();
        _target = Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(_receiver->GetPort()));
    }
    void start() {
        _thread = std::make_unique<ThreadBase>(_receiver.release());
        _thread->Start();
    }

    void send(const std::string& text) { _socket.sendTo(text.data(), static_cast<int>(text.size()), _target); }
    std::vector<Received> waitFor(std::size_t count, std::chrono::milliseconds limit = 10s) {
        return subscriber.waitFor(count, limit);
    }

    lumo::test::LogCapture log;
    Poco::BasicEvent<UDPEventArgs> event;
    lumo::test::UdpEventRecorder subscriber{event};
    Poco::Net::SocketAddress _target;
    Poco::Net::DatagramSocket _socket{Poco::Net::SocketAddress("127.0.0.1", 0), false};
    std::unique_ptr<LocalUdpReceiver> _receiver;
    std::unique_ptr<ThreadBase> _thread;
};

// The same receiver bound but not yet reading, so that datagrams wait in
// its socket until the test starts the loop.
class LocalUdpReceiverQueuedTest : public LocalUdpReceiverTest {
protected:
    void SetUp() override { bind(); }
};

TEST_F(LocalUdpReceiverTest, RaisesEachRequestNumberedByTheProgramsTable) {
    send(R"({"req":"resume","id":4,"data":{"b":1,"a":"x"}})");
    send(R"({"req":"nosuchword","id":7,"data":"text"})");
    const auto got = waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].command, 2);
    EXPECT_EQ(got[0].req, "resume");
    EXPECT_EQ(got[0].id, 4);
    EXPECT_EQ(got[0].data, "{\n  \"a\": \"x\",\n  \"b\": 1\n}");
    EXPECT_EQ(got[0].sender.port(), _socket.address().port());
    EXPECT_EQ(got[1].command, 999);
    EXPECT_EQ(got[1].data, "text");
}

// Handlers read "data" as the loop parsed it; an object sent as JSON text
// in a string reads as that object.
TEST_F(LocalUdpReceiverTest, HandlersReadTheParsedData) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> read;  // guarded by mutex
    subscriber.action = [&](const UDPEventArgs& args) {
        std::string seen;
        if (args.GetId() == 3) {
            seen = std::to_string(args.GetDataArray()->size());
        } else if (args.GetData().isString() && args.GetDataText().front() != '{') {
            seen = "text:" + args.GetDataText();
        } else {
            seen = args.GetDataObject().getValue<std::string>("path");
        }
        {
            std::lock_guard lock(mutex);
            read.push_back(seen);
        }
        changed.notify_all();
    };
    send(R"({"req":"pause","id":1,"data":{"path":"/data/课程 1","n":2}})");
    send(R"({"req":"pause","id":2,"data":"{\"path\":\"/in/a/string\"}"})");
    send(R"({"req":"pause","id":3,"data":[{"a":1},{"b":2}]})");
    send(R"({"req":"pause","id":4,"data":"plain"})");
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] { return read.size() >= 4; });
    EXPECT_EQ(read, (std::vector<std::string>{"/data/课程 1", "/in/a/string", "2", "text:plain"}));
}

TEST_F(LocalUdpReceiverTest, BadDatagramsAreLoggedAndTheNextIsServed) {
    const char* bad[] = {R"({"req":"pause","data":{}})",
                         "[1,2,3]",
                         "hello",
                         R"({"req":"x","id":"abc","data":{}})",
                         R"({"req":"pause","id":5})",
                         R"({"req":"pause","id":6,"data":null})"};
    for (const char* text : bad) send(text);
    send(R"({"req":"resume","id":9,"data":{}})");
    const auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, 2);
    const std::string text = log.text();
    EXPECT_NE(text.find(std::string("Parse Received message:") + bad[0] + " msg"), std::string::npos) << text;
    EXPECT_NE(text.find("Can not convert empty value."), std::string::npos) << text;
    for (const char* b : bad) {
        EXPECT_NE(text.find(std::string("Parse Received message:") + b), std::string::npos) << b;
    }
}

TEST_F(LocalUdpReceiverTest, TakesTheLargestDatagramWholeAndDropsALongerOne) {
    const std::string head = R"({"req":"nosuchword","id":8,"data":{"pad":")";
    const std::string tail = R"("}})";
    const std::string largest = head + std::string(51199 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(largest.size(), 51199u);
    send(largest);
    const std::string longer = head + std::string(51200 - head.size() - tail.size(), 'y') + tail;
    send(longer);
    send(R"({"req":"pause","id":10,"data":{}})");
    const auto got = waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].id, 8);
    EXPECT_EQ(got[0].data.size(), 51199 - head.size() - tail.size() + std::string("{\n  \"pad\": \"\"\n}").size());
    EXPECT_EQ(got[1].id, 10);
    EXPECT_TRUE(log.contains("Dropped a datagram of 51200 bytes")) << log.text();
}

TEST_F(LocalUdpReceiverTest, DistinctRequestsSharingAnIdAreAllServed) {
    send(R"({"req":"pause","id":3,"data":{"n":1}})");
    send(R"({"req":"pause","id":3,"data":{"n":2}})");
    send(R"({"req":"resume","id":3,"data":{"n":2}})");
    Poco::Net::DatagramSocket other(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const std::string same = R"({"req":"resume","id":3,"data":{"n":2}})";
    other.sendTo(same.data(), static_cast<int>(same.size()), _target);
    const auto got = waitFor(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].data, "{\n  \"n\": 1\n}");
    EXPECT_EQ(got[1].data, "{\n  \"n\": 2\n}");
    EXPECT_EQ(got[2].command, 2);
    EXPECT_EQ(got[3].sender.port(), other.address().port());
}

// While one request is handled the socket is still read: what arrives
// meanwhile leaves the kernel's buffer at once and is served afterwards,
// in order.
TEST_F(LocalUdpReceiverTest, DatagramsArrivingDuringASlowHandlerAreReadAndServedInOrder) {
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    subscriber.action = [&](const UDPEventArgs& args) {
        if (args.GetId() != 1) return;
        std::unique_lock held(lock);
        changed.wait(held, [&] { return released; });
    };
    // Few enough to fit the socket's buffer unread: none is lost whatever
    // the loop does, so only where they wait is looked at.
    constexpr int kCount = 100;
    const auto request = [](int id) { return R"({"req":"pause","id":)" + std::to_string(id) + R"(,"data":{}})"; };
    send(request(0));
    ASSERT_EQ(waitFor(1).size(), 1u);
    send(request(1));
    ASSERT_EQ(waitFor(2).size(), 2u);
    for (int id = 2; id <= kCount; ++id) send(request(id));
    // Only a hung test waits this long.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (WaitingBytes(_target.port()) != 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(WaitingBytes(_target.port()), 0) << "the socket was not read while a request was handled";
    EXPECT_EQ(waitFor(2).size(), 2u);
    {
        std::lock_guard held(lock);
        released = true;
    }
    changed.notify_all();
    const auto got = waitFor(kCount + 1);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kCount + 1));
    for (int id = 0; id <= kCount; ++id) EXPECT_EQ(got[id].id, id);
}

TEST_F(LocalUdpReceiverTest, ARepeatAfterTheWindowIsServedAgain) {
    const std::string text = R"({"req":"pause","id":3,"data":{}})";
    send(text);
    ASSERT_EQ(waitFor(1).size(), 1u);
    std::this_thread::sleep_for(5ms);
    send(text);
    EXPECT_EQ(waitFor(2).size(), 2u);
}

// The window counts from when the handler got the first: a repeat sent
// after that is served, even while that handler still runs.
TEST_F(LocalUdpReceiverTest, ARepeatSentWhileTheFirstIsStillHandledIsServedAgain) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool first = true;  // the handling thread's
    subscriber.action = [&first, released](const UDPEventArgs&) {
        if (std::exchange(first, false)) released.wait();
    };
    const std::string text = R"({"req":"pause","id":3,"data":{}})";
    send(text);
    ASSERT_EQ(waitFor(1).size(), 1u);
    std::this_thread::sleep_for(5ms);
    send(text);
    // Only a hung test waits this long.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (WaitingBytes(_target.port()) != 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    release.set_value();
    EXPECT_EQ(waitFor(2).size(), 2u);
}

TEST_F(LocalUdpReceiverTest, HandlerFailuresAreLoggedAndTheLoopGoesOn) {
    subscriber.action = [](const UDPEventArgs& args) {
        if (args.GetReq() == "poco") throw Poco::InvalidArgumentException("bad branch");
        if (args.GetReq() == "std") throw std::runtime_error("broken branch");
    };
    send(R"({"req":"poco","id":1,"data":{}})");
    send(R"({"req":"std","id":2,"data":{}})");
    send(R"({"req":"pause","id":3,"data":{}})");
    const auto got = waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].command, 1);
    EXPECT_TRUE(
        log.contains("Parse Received message:{\"req\":\"poco\",\"id\":1,\"data\":{}} msgInvalid argument: bad branch"))
        << log.text();
    EXPECT_TRUE(log.contains("broken branch")) << log.text();
}

// A request that carries a ticket is never logged with it, whether it
// fails to parse, its handler fails, or it is no JSON at all; a long one is
// cut.
TEST_F(LocalUdpReceiverTest, FailuresAreLoggedWithSecretsMaskedAndLongTextCut) {
    subscriber.action = [](const UDPEventArgs& args) {
        if (args.GetReq() == "poco") throw Poco::InvalidArgumentException("bad branch");
        if (args.GetReq() == "std") throw std::runtime_error("broken branch");
    };
    const std::string longText = "hello " + std::string(6000, 'z');
    struct Case {
        std::string datagram;
        std::string logged;  // a part of the log line
    } const cases[] = {
        {R"({"req":"pause","data":{"tgt":"TGT-1-secret","n":1}})",
         R"(Parse Received message:{"req":"pause","data":{"tgt":"***","n":1}} msg)"},
        {R"({"req":"pause","id":"abc","data":{"user":{"tgt":"TGT-2-secret"}}})",
         R"(Parse Received message:{"req":"pause","id":"abc","data":{"user":{"tgt":"***"}}} msg)"},
        {R"({"req":"poco","id":5,"data":{"list":[{"tgt":"TGT-3-secret"}]}})",
         R"(Parse Received message:{"req":"poco","id":5,"data":{"list":[{"tgt":"***"}]}} msgInvalid argument)"},
        {R"({"req":"std","id":6,"tgt":"TGT-4-secret","data":{}})",
         R"(Handling of received message failed:{"req":"std","id":6,"tgt":"***","data":{}} msgbroken branch)"},
        {R"({"req":"pause","id":7,"data":{"tgt" : "TGT-5-sec\"ret","n":2)",
         R"(Parse Received message:{"req":"pause","id":7,"data":{"tgt" : "***","n":2 msg)"},
        {R"({"req":"pause","id":8,"data":{"tgt":"TGT-6-secret)",
         R"(Parse Received message:{"req":"pause","id":8,"data":{"tgt":"***" msg)"},
        {longText, "Parse Received message:hello zzz"},
    };
    for (const auto& c : cases) send(c.datagram);
    send(R"({"req":"resume","id":9,"data":{}})");
    ASSERT_EQ(subscriber.waitFor(3).back().id, 9);
    const std::string text = log.text();
    for (const auto& c : cases) EXPECT_NE(text.find(c.logged), std::string::npos) << c.logged << "\n" << text;
    EXPECT_EQ(text.find("TGT-"), std::string::npos) << text;
    EXPECT_EQ(text.find(longText), std::string::npos);
    EXPECT_NE(text.find("... (6006 bytes) msg"), std::string::npos) << text;
}

TEST_F(LocalUdpReceiverTest, ADatagramFromAnotherUsersSocketIsDropped) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    const std::string text = R"({"req":"pause","id":77,"data":{}})";
    const pid_t child = ::fork();
    if (child == 0) {
        // Another user's program, holding its socket while the datagram is looked at.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ::sendto(fd, text.data(), text.size(), 0, _target.addr(), _target.length());
        ::sleep(2);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    send(R"({"req":"resume","id":78,"data":{}})");
    const auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 78);
    EXPECT_TRUE(log.contains("Dropped a datagram from another user's socket 127.0.0.1:")) << log.text();
}

TEST_F(LocalUdpReceiverQueuedTest, ADatagramWhoseSocketIsGoneIsDropped) {
    // The socket sends and closes before the loop reads, so the datagram is
    // looked at after its socket is gone.
    {
        Poco::Net::DatagramSocket gone(Poco::Net::SocketAddress("127.0.0.1", 0), false);
        const std::string text = R"({"req":"pause","id":81,"data":{}})";
        gone.sendTo(text.data(), static_cast<int>(text.size()), _target);
    }
    start();
    send(R"({"req":"resume","id":82,"data":{}})");
    const auto got = waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 82);
    EXPECT_TRUE(log.contains("Dropped a datagram from a socket of no known owner 127.0.0.1:")) << log.text();
}

// Datagrams that wait in the socket are taken together; each sender among
// them is judged on its own, and every datagram of a trusted one is served
// in order.
TEST_F(LocalUdpReceiverQueuedTest, QueuedDatagramsOfSeveralSendersAreEachJudgedOnTheirOwn) {
    Poco::Net::DatagramSocket other(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    for (int id = 91; id <= 96; ++id) {
        const std::string text = R"({"req":"pause","id":)" + std::to_string(id) + R"(,"data":{}})";
        if (id == 93) {
            Poco::Net::DatagramSocket gone(Poco::Net::SocketAddress("127.0.0.1", 0), false);
            gone.sendTo(text.data(), static_cast<int>(text.size()), _target);
        } else if (id % 2 == 0) {
            other.sendTo(text.data(), static_cast<int>(text.size()), _target);
        } else {
            send(text);
        }
    }
    start();
    const auto got = waitFor(5);
    ASSERT_EQ(got.size(), 5u);
    const int expected[] = {91, 92, 94, 95, 96};
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].id, expected[i]) << i;
    EXPECT_TRUE(log.contains("Dropped a datagram from a socket of no known owner 127.0.0.1:")) << log.text();
}

// A port this user's program sent from and gave up, taken by another user:
// what came from it before counts for nothing.
TEST_F(LocalUdpReceiverTest, APortTakenOverByAnotherUserIsNotTrusted) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to send as another user";
    Poco::UInt16 port = 0;
    {
        Poco::Net::DatagramSocket mine(Poco::Net::SocketAddress("127.0.0.1", 0), false);
        port = mine.address().port();
        const std::string text = R"({"req":"pause","id":100,"data":{}})";
        mine.sendTo(text.data(), static_cast<int>(text.size()), _target);
        ASSERT_EQ(waitFor(1).size(), 1u);
    }
    const std::string text = R"({"req":"pause","id":101,"data":{}})";
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in same{};
        same.sin_family = AF_INET;
        same.sin_port = htons(port);
        same.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&same), sizeof same) != 0) ::_exit(3);
        ::sendto(fd, text.data(), text.size(), 0, _target.addr(), _target.length());
        ::sleep(2);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    send(R"({"req":"resume","id":102,"data":{}})");
    const auto got = waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, 102);
    EXPECT_TRUE(log.contains("Dropped a datagram from another user's socket 127.0.0.1:" + std::to_string(port)))
        << log.text();
}

TEST(LocalUdpReceiver, AStopWakesTheLoopAtOnce) {
    Poco::BasicEvent<UDPEventArgs> event;
    auto thread = std::make_unique<ThreadBase>(new LocalUdpReceiver(0, ActionTable(kWords), event));
    thread->Start();
    std::this_thread::sleep_for(50ms);
    // Waits on nothing but the receive: without the wake the join would never return.
    auto stopped = std::async(std::launch::async, [&thread] { thread.reset(); });
    EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready);
}

TEST(LocalUdpReceiver, APortThatIsTakenThrowsOnBindAndIsLoggedByTheLoop) {
    lumo::test::LogCapture log;
    Poco::Net::DatagramSocket held(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    Poco::BasicEvent<UDPEventArgs> event;
    const int port = held.address().port();
    EXPECT_THROW(LocalUdpReceiver(port, ActionTable(kWords), event).Bind(), Poco::Exception);
    {
        ThreadBase thread(new LocalUdpReceiver(port, ActionTable(kWords), event));
        thread.Start();
        thread.join();
    }
    EXPECT_TRUE(log.contains("UDP server cannot bind 127.0.0.1:" + std::to_string(port))) << log.text();
}

}  // namespace

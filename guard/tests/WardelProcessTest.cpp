// Wardel as a program, from outside: started from a program folder of the
// test's own, talked to over loopback UDP from sockets of the test, with
// real programs (argv_peer, guarded_peer) for it to start.
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileContents.h"
#include "platform/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/UdpPorts.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using lumo::test::ChildProcess;
using lumo::test::TestRoot;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

struct Datagram {
    std::string text;
    int fromPort = 0;
    std::string req;
    int id = 0;
    Poco::JSON::Object::Ptr data;
};

// A program of the local channel, played by a socket of the test.
class Peer {
public:
    explicit Peer(int port = 0)
        : _socket(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)), false) {}

    int port() const { return _socket.address().port(); }

    void send(int port, const std::string& text) {
        _socket.sendTo(text.data(), static_cast<int>(text.size()),
                       Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
    }

    std::optional<Datagram> next(int timeoutMs) {
        pollfd wait{_socket.impl()->sockfd(), POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) <= 0) return std::nullopt;
        char buffer[65536];
        Poco::Net::SocketAddress from;
        const int n = _socket.receiveFrom(buffer, sizeof buffer, from);
        Datagram d{std::string(buffer, n > 0 ? n : 0), from.port(), {}, 0, {}};
        Poco::JSON::Parser parser;
        const auto message = parser.parse(d.text).extract<Poco::JSON::Object::Ptr>();
        d.req = message->getValue<std::string>("req");
        d.id = message->getValue<int>("id");
        d.data = message->getObject("data");
        return d;
    }

    // Joins the guard under `name` from the folder `path`.
    void join(int guardPort, const std::string& name, const std::string& path, const std::string& extra = {}) {
        send(guardPort, R"({"req":"joinguard","id":1800,"data":{"processname":")" + name + R"(","processpath":")" +
                            path + R"(","processpid":4242,"processport":)" + std::to_string(port()) +
                            R"(,"isjoinguard":0)" + extra + "}}");
    }

    void queryPort(int guardPort, const std::string& name, int myPort, const std::string& asked, int id) {
        send(guardPort, R"({"req":"queryport","id":)" + std::to_string(id) + R"(,"data":{"processname":")" + name +
                            R"(","myport":)" + std::to_string(myPort) + R"(,"queryprocessname":")" + asked + R"("}})");
    }

private:
    Poco::Net::DatagramSocket _socket;
};

class WardelProcess : public ::testing::Test {
protected:
    void SetUp() override {
        bin = TestRoot() / "bin";
        fs::create_directories(bin);
        install(lumo::test::BinDir() / "Wardel", "Wardel");
    }

    void install(const fs::path& program, const std::string& name) {
        fs::create_directories((bin / name).parent_path());
        fs::copy_file(program, bin / name, fs::copy_options::overwrite_existing);
    }
    void config(const std::string& text) { std::ofstream(bin / "Velmaro.json") << text; }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), (bin / "Wardel").string());
        ChildProcess::Options options;
        options.stdoutFile = (TestRoot() / "stdout.txt").string();
        options.env = std::move(env);
        return std::make_unique<ChildProcess>(args, options);
    }

    // Starts the guard and waits for its published port.
    int startGuard(std::vector<std::string> args = {"0", "0", "--src=lumo"},
                   std::map<std::string, std::string> env = {}) {
        guard = start(std::move(args), std::move(env));
        std::optional<std::uint32_t> port;
        EXPECT_TRUE(WaitUntil(
            [&] { return (port = platform::Registry().dword("Software\\lumo", "GUARDPORT")).has_value(); }, 10s));
        EXPECT_TRUE(waitLog("------>向主进程发送joinresponse消息"));
        return static_cast<int>(port.value_or(0));
    }

    std::string log() const { return platform::ReadFileContents(bin / "log" / "Wardel.log").value_or(""); }
    bool waitLog(const std::string& part) const {
        return WaitUntil([&] { return log().find(part) != std::string::npos; }, 10s);
    }

    // The next datagram of that word, others skipped.
    static std::optional<Datagram> nextOf(Peer& peer, const std::string& req, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            auto d = peer.next(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count()));
            if (!d || d->req == req) return d;
        }
        return std::nullopt;
    }

    // The peer's next datagram is exactly `text`, sent from the guard's port.
    static ::testing::AssertionResult nextIs(Peer& peer, const std::string& text, int guardPort) {
        const auto d = peer.next(5000);
        if (!d) return ::testing::AssertionFailure() << "nothing came; expected " << text;
        if (d->text != text || d->fromPort != guardPort) {
            return ::testing::AssertionFailure()
                   << d->text << " from port " << d->fromPort << "; expected " << text << " from port " << guardPort;
        }
        return ::testing::AssertionSuccess();
    }

    std::string folder() const { return bin.string() + "/"; }

    fs::path bin;
    std::unique_ptr<ChildProcess> guard;
};

TEST_F(WardelProcess, ASecondGuardEndsAtOnceWithoutALogLine) {
    startGuard();
    const std::string before = log();
    EXPECT_EQ(start({"0", "0"})->wait(10000), 0);
    EXPECT_EQ(log(), before);
    EXPECT_NE(guard->wait(0), std::optional<int>(0)) << "the first guard keeps running";
}

TEST_F(WardelProcess, AnswersTheServiceFromThePortItPublishesAfterTheExcludedOnes) {
    if (const std::string held = lumo::test::WaitForFreeUdpPorts({56789, 56802}, 10000); !held.empty()) {
        GTEST_SKIP() << held;
    }
    config(R"({"VELMARO_CONFIG":{"Export":"56800,56801"}})");
    Peer service(56789);
    const int port = startGuard({"56789", "0", "--src=lumo"});
    EXPECT_EQ(port, 56802);
    // The service's port is well known: other programs of other tests may send to it too.
    const auto answer = nextOf(service, "joinresponse");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, R"({"data":{"processname":"Wardel.exe","processpid":)" + std::to_string(guard->pid()) +
                                R"(,"processport":56802},"id":1102,"req":"joinresponse"})");
    EXPECT_EQ(answer->fromPort, 56802);
    EXPECT_NE(log().find("守护进程端口号：56802"), std::string::npos);
}

TEST_F(WardelProcess, PortQuestionsAreAnsweredAndAskersToldOfLaterJoins) {
    const int guardPort = startGuard();
    Peer asker;
    asker.join(guardPort, "Sendrel.exe", folder());
    EXPECT_TRUE(nextIs(asker,
                       R"({"data":{"processname":"Wardel.exe","processpid":)" + std::to_string(guard->pid()) +
                           R"(,"processport":)" + std::to_string(guardPort) + R"(},"id":1301,"req":"joinresponse"})",
                       guardPort));

    // Asked twice before the client joined: port 0, the request's id, and one watcher.
    for (const int id : {7, 8}) {
        asker.queryPort(guardPort, "Sendrel.exe", asker.port(), "duzori.exe", id);
        EXPECT_TRUE(nextIs(asker,
                           R"({"data":{"processname":"duzori.exe","processpid":0,"processport":0},"id":)" +
                               std::to_string(id) + R"(,"req":"queryportresponse"})",
                           guardPort));
    }
    Peer client;
    client.join(guardPort, "duzori.exe", folder());
    ASSERT_TRUE(nextOf(client, "joinresponse"));
    EXPECT_TRUE(nextIs(asker,
                       R"({"data":{"processname":"duzori.exe","processpid":4242,"processport":)" +
                           std::to_string(client.port()) + R"(},"id":1300,"req":"portchange"})",
                       guardPort));
    EXPECT_FALSE(asker.next(300)) << "one notice for one watcher";
    EXPECT_TRUE(WaitUntil(
        [&] { return platform::Registry().dword("Software\\lumo", "DUZORIPORT") == std::uint32_t(client.port()); },
        5s));

    // myport 0: the answer goes to the asker's registered port.
    Peer other;
    other.queryPort(guardPort, "Sendrel.exe", 0, "duzori.exe", 9);
    const auto answer = nextOf(asker, "queryportresponse");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 9);
    EXPECT_EQ(answer->data->getValue<int>("processport"), client.port());
    EXPECT_FALSE(other.next(200));
}

TEST_F(WardelProcess, BadRequestsAreLoggedAndChangeNothing) {
    const int guardPort = startGuard();
    Peer peer;
    const struct {
        const char* text;
        const char* logged;  // empty: nothing at all
    } cases[] = {
        {"not json", "Parse Received message"},
        {R"({"req":"joinguard","id":1,"data":{"processname":"x.exe","processpath":"/"}})", "Parse Received message"},
        {R"({"req":"portchange","id":1300,"data":{"processname":"x.exe","processpid":1,"processport":9}})", ""},
        {R"({"req":"queryport","id":2,"data":{"processname":"x.exe","myport":0}})", "Parse Received message"},
    };
    int probe = 100;  // each question its own id: a datagram repeated at once counts once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = log().size();
        peer.send(guardPort, c.text);
        // A question after it is still answered, and nothing else came.
        peer.queryPort(guardPort, "probe.exe", peer.port(), "x.exe", ++probe);
        const auto answer = peer.next(5000);
        ASSERT_TRUE(answer) << log();
        EXPECT_EQ(answer->req, "queryportresponse");
        EXPECT_EQ(answer->data->getValue<int>("processport"), 0) << "x.exe never joined";
        // The question's last line follows its answer.
        EXPECT_TRUE(waitLog("返回ID:" + std::to_string(probe) + "\n")) << log();
        const std::string added = log().substr(before);
        if (*c.logged) {
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        } else {
            EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << "only the question's two lines:\n" << added;
        }
    }
}

TEST_F(WardelProcess, AServiceJoinStartsTheWebClientFromTheInstallFolder) {
    install(lumo::test::BinDir() / "argv_peer", "ui/duzori");
    const struct {
        const char* config;
        const char* electronPath;
        std::vector<std::string> argvAfterProgram;  // empty: not started
        const char* logged;
    } cases[] = {
        {R"({"UPLOAD_CONFIG":{"ElectronBinPath":"ui/duzori.exe","UIResoucePath":"resources"}})",
         "",
         {"resources"},
         "begin CreateProcess end2"},
        {R"({"UPLOAD_CONFIG":{"ElectronBinPath":"ui/duzori.exe","UIResoucePath":"r","modle":2}})",
         "@/ui/duzori.exe",
         {"@/ui/resources/app"},
         "begin CreateProcess end2"},
        {R"({"UPLOAD_CONFIG":{"ElectronBinPath":"ui/duzori.exe","modle":2}})",
         "/bin/sh",
         {},
         "lies outside the install folder"},
        {R"({"UPLOAD_CONFIG":{"ElectronBinPath":"../../../bin/sh.exe"}})", "", {}, "lies outside the install folder"},
    };
    const int guardPort = startGuard();
    Peer service;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        config(c.config);
        fs::remove(bin / "ui" / "duzori.argv");
        std::string electron = c.electronPath;
        if (electron.rfind("@", 0) == 0) electron = bin.string() + electron.substr(1);
        const std::size_t before = log().size();
        service.join(guardPort, "Velmaro.exe", folder(),
                     R"(,"isShow":5,"exePath":")" + folder() + R"(","electronPath":")" + electron + "\"");
        const auto answer = nextOf(service, "joinresponse");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->id, 1301);
        // The join's last line follows its answer.
        EXPECT_TRUE(WaitUntil([&] { return log().find("加入守护进程", before) != std::string::npos; }, 10s)) << log();
        const std::string added = log().substr(before);
        EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        if (c.argvAfterProgram.empty()) {
            std::this_thread::sleep_for(200ms);
            EXPECT_FALSE(fs::exists(bin / "ui" / "duzori.argv"));
            continue;
        }
        // The client is started before the answer goes out.
        EXPECT_LT(added.find("begin CreateProcess"), added.find("进程：Velmaro.exe"));
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(bin / "ui" / "duzori.argv"); }, 10s));
        std::vector<std::string> expected{(bin / "ui" / "duzori").string()};
        for (std::string a : c.argvAfterProgram) {
            expected.push_back(a.rfind("@", 0) == 0 ? bin.string() + a.substr(1) : a);
        }
        expected.push_back(std::to_string(service.port()) + " 1 " + std::to_string(guard->pid()) + " 1");
        expected.push_back("--disable-gpu");
        expected.push_back(folder());
        std::vector<std::string> lines;
        std::istringstream in(platform::ReadFileContents(bin / "ui" / "duzori.argv").value_or(""));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(WardelProcess, AGuardedProgramThatFallsSilentIsStartedAgainOncePerSilence) {
    for (const char* name : {"keeper", "loner", "leaver"}) install(lumo::test::BinDir() / "guarded_peer", name);
    const int guardPort = startGuard({"0", "0"}, {{"LUMO_GUARD_WATCH_MS", "300"}});
    ASSERT_NE(guardPort, 0);
    auto starts = [&](const char* name) {
        const std::string text = platform::ReadFileContents(bin / (std::string(name) + ".starts")).value_or("");
        return std::count(text.begin(), text.end(), '\n');
    };
    std::vector<std::unique_ptr<ChildProcess>> peers;
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
    } programs[] = {
        {"keeper", {}},
        {"loner", {{"GUARDED_PEER_GUARDED", "0"}}},
        {"leaver", {{"GUARDED_PEER_QUIT", "1"}}},
    };
    for (const auto& p : programs) {
        ChildProcess::Options options;
        options.env = p.env;
        peers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{(bin / p.name).string()}, options));
    }
    ASSERT_TRUE(waitLog("成功从守护进程移出")) << "the leaver's quit";
    ASSERT_TRUE(WaitUntil([&] { return starts("keeper") == 2; }, 10s)) << "the keeper's restart";
    EXPECT_NE(log().find("进程：keeper.exe异常"), std::string::npos);
    EXPECT_NE(log().find("进程：keeper.exe尝试拉起"), std::string::npos);
    EXPECT_TRUE(waitLog("拉起成功")) << "logged once the start returned, maybe after the program wrote";
    // Several passes later: the silence that goes on brings no second start,
    // and the unguarded and the leaving program were never started again.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(starts("keeper"), 2);
    EXPECT_EQ(starts("loner"), 1);
    EXPECT_EQ(starts("leaver"), 1);
}

TEST_F(WardelProcess, TheClientLearnsTheServicesNewPortAfterAFailureAndIsAskedToShowItsPage) {
    const int guardPort = startGuard();
    Peer client;
    client.join(guardPort, "duzori.exe", folder());
    ASSERT_TRUE(nextOf(client, "joinresponse"));
    Peer failed;
    failed.send(guardPort, R"({"req":"exceptionhappen","id":1102,"data":{}})");
    ASSERT_TRUE(waitLog("<------收到主进程异常消息"));
    EXPECT_FALSE(client.next(300)) << "nothing until the service joins again";

    Peer service;
    service.join(guardPort, "Velmaro.exe", folder());
    ASSERT_TRUE(nextOf(service, "joinresponse"));
    EXPECT_TRUE(nextIs(client,
                       R"({"data":{"processname":"Velmaro.exe","processpid":0,"processport":)" +
                           std::to_string(service.port()) + R"(},"id":1102,"req":"exceptionaiport"})",
                       guardPort));
    EXPECT_FALSE(client.next(300)) << "one notice for one failure";

    service.send(
        guardPort,
        R"({"req":"aimainrestart","id":1102,"data":{"processname":"Velmaro.exe","processpid":0,"processport":56222}})");
    EXPECT_TRUE(
        nextIs(client,
               R"({"data":{"processname":"Wardel.exe","processpid":0,"processport":0},"id":1200,"req":"showmainpage"})",
               guardPort));
}

}  // namespace

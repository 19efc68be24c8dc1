// Velmaro seen from outside: the program started from a program folder of
// the test's own, with the guard and the web-page client as peers on
// loopback. The service searches its port from 56789 and takes the next
// free one, so tests run side by side.
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/FirewallList.h"
#include "platform/NamedMutex.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using lumo::test::ServiceProgram;
using lumo::test::UdpPeer;

namespace {

constexpr const char* kRestartNotice =
    R"({"data":{"processname":"Velmaro.exe","processpid":0,"processport":56222},"id":1102,"req":"aimainrestart"})";

std::string RegistryStore() {
    std::ifstream in(platform::Registry().storeFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Velmaro, SkipsHeldAndExcludedPortsAndServesOnTheOneItPublishes) {
    ServiceProgram program;
    program.write("Velmaro.json",
                  R"({"VELMARO_CONFIG":{"Export":"56790","ExportDuration":{"start1":56791,"end1":56795}}})");
    // Held by the test itself: a service of another test holds it only for a while.
    Poco::Net::DatagramSocket held(Poco::Net::SocketAddress::IPv4);
    ASSERT_TRUE(lumo::test::WaitUntil(
        [&] {
            try {
                held.bind(Poco::Net::SocketAddress("127.0.0.1", 56789), false);
                return true;
            } catch (const Poco::Exception&) {
                return false;
            }
        },
        std::chrono::seconds(60)));
    auto service = program.start();
    // Services of other tests may hold the ports after the excluded ones: the
    // search takes the next free one, as on a machine where other programs run.
    const auto port = program.waitLumoPort();
    ASSERT_TRUE(port);
    EXPECT_GE(*port, 56796u);
    ASSERT_TRUE(program.waitRunning()) << program.log();

    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"nosuchword","id":7,"data":{}})");
    EXPECT_TRUE(program.waitLog("接收命令:999处理结束")) << program.log();
    EXPECT_NE(program.log().find("port=" + std::to_string(*port)), std::string::npos);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(Velmaro, ServesDatagramsAndSurvivesBadOnes) {
    ServiceProgram program;
    auto service = program.start();
    ASSERT_TRUE(program.waitLumoPort());
    ASSERT_TRUE(program.waitRunning()) << program.log();

    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"nosuchword","id":1,"data":{}})");
    client.send("lumo", "hello");
    client.send("lumo", R"({"req":"pause","data":{}})");
    const std::string head = R"({"req":"nosuchword","id":2,"data":{"pad":")";
    const std::string tail = R"("}})";
    client.send("lumo", head + std::string(51199 - head.size() - tail.size(), 'x') + tail);
    client.send("lumo", R"({"req":"simuclick","id":3,"data":{}})");

    ASSERT_TRUE(program.waitLog("接收命令:4处理结束")) << program.log();
    const std::string log = program.log();
    EXPECT_EQ(ServiceProgram::count(log, "接收命令:999处理结束"), 2u) << log;
    EXPECT_NE(log.find("Parse Received message:hello msg"), std::string::npos) << log;
    EXPECT_NE(log.find("Can not convert empty value."), std::string::npos) << log;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// Nesting deeper than the JSON reader goes is unreadable like any other garbage: the
// service starts, says so in its log and keeps the registry store aside.
TEST(Velmaro, StartsOverDeeplyNestedJsonFiles) {
    ServiceProgram program;
    const std::string deep = "{\"UPLOAD_CONFIG\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    program.write("Velmaro.json", deep);
    const fs::path store = platform::Registry().storeFile();
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary) << deep;
    fs::create_directories(platform::FirewallList::file().parent_path());
    std::ofstream(platform::FirewallList::file(), std::ios::binary) << std::string(100000, '[');

    auto service = program.start();
    EXPECT_TRUE(program.waitLumoPort());
    ASSERT_TRUE(program.waitRunning()) << program.output();
    EXPECT_NE(program.log().find("Failed to parse file:" + program.file("Velmaro.json").string() + " err: "),
              std::string::npos);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    std::ifstream aside(store.string() + ".corrupt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), deep);
}

TEST(Velmaro, EndsInOrderOnSigtermAndSigint) {
    for (const int signal : {SIGTERM, SIGINT}) {
        ServiceProgram program;
        fs::remove_all(program.file("log"));
        auto service = program.start();
        ASSERT_TRUE(program.waitRunning()) << program.log();
        EXPECT_EQ(service->stop(signal, 20000), 0) << signal;
        const std::string log = program.log();
        EXPECT_NE(log.find("m_NwReconnizer start"), std::string::npos) << log;
        EXPECT_NE(log.find("DoEventBeforeExit end"), std::string::npos) << log;
        EXPECT_NE(log.find("End-Time"), std::string::npos) << log;
    }
}

// A leftover recorder host of its own folder is ended at start-up; a
// program named "record" elsewhere is someone else's and goes on running.
TEST(Velmaro, EndsOnlyTheRecorderHostsOfItsOwnFolder) {
    ServiceProgram program;
    const fs::path elsewhere = lumo::test::TestRoot() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(lumo::test::BinDir() / "window_peer", elsewhere / "record");
    program.install(lumo::test::BinDir() / "window_peer", "record");
    lumo::test::ChildProcess::Options options;
    options.pipeStdout = true;
    lumo::test::ChildProcess own({program.file("record").string(), "--class", "Own", "--title", "Own"}, options);
    lumo::test::ChildProcess other({(elsewhere / "record").string(), "--class", "Other", "--title", "Other"}, options);
    ASSERT_EQ(own.readLine(30000).rfind("ready ", 0), 0u);
    ASSERT_EQ(other.readLine(30000).rfind("ready ", 0), 0u);

    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_TRUE(own.wait(30000).has_value()) << program.log();
    EXPECT_FALSE(other.wait(0).has_value());
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    EXPECT_FALSE(other.wait(0).has_value()) << "the end of the service left it too";
}

// Only the guard names the peers' ports: its words from any other local
// port change nothing.
TEST(Velmaro, TakesPortReportsOnlyFromTheGuardsPort) {
    ServiceProgram program;
    Poco::Net::DatagramSocket guard(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    Poco::Net::DatagramSocket stranger(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    platform::Registry().setDword("Software\\lumo", "GUARDPORT", guard.address().port());
    auto service = program.start();
    const auto port = program.waitLumoPort();
    ASSERT_TRUE(port);
    ASSERT_TRUE(program.waitRunning()) << program.log();
    const Poco::Net::SocketAddress to("127.0.0.1", static_cast<Poco::UInt16>(*port));
    auto send = [&](Poco::Net::DatagramSocket& from, const std::string& word, int reported) {
        const std::string text = R"({"req":")" + word +
                                 R"(","id":1,"data":{"processname":"Sendrel.exe","processport":)" +
                                 std::to_string(reported) + "}}";
        from.sendTo(text.data(), static_cast<int>(text.size()), to);
    };

    send(stranger, "portchange", 5650);
    send(stranger, "queryportresponse", 5651);
    ASSERT_TRUE(program.waitLog("ignored queryportresponse from port")) << program.log();
    EXPECT_TRUE(program.waitLog("ignored portchange from port")) << program.log();
    EXPECT_EQ(program.log().find("Sendrel.exe返回的端口号"), std::string::npos) << program.log();
    EXPECT_EQ(program.log().find("查询到Sendrel.exe端口号"), std::string::npos) << program.log();

    send(guard, "portchange", 5652);
    EXPECT_TRUE(program.waitLog("收到Sendrel.exe返回的端口号：5652")) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// A burst of cursor settings starts the image tool once while it runs,
// not once per datagram.
TEST(Velmaro, ABurstOfCursorSettingsStartsOneImageTool) {
    ServiceProgram program;
    program.install(lumo::test::BinDir() / "window_peer", "Pictrel");
    auto service = program.start();
    ASSERT_TRUE(program.waitLumoPort());
    ASSERT_TRUE(program.waitRunning()) << program.log();
    UdpPeer client("webclient_peer");
    constexpr int kBurst = 40;
    for (int id = 1; id <= kBurst; ++id) {
        client.send("lumo", R"({"req":"cursorEffect","id":)" + std::to_string(id) +
                                R"(,"data":{"mousePoint":{"isShow":1,"mouseSize":"24x"}}})");
    }
    ASSERT_TRUE(
        lumo::test::WaitUntil([&] { return ServiceProgram::count(program.log(), "接收命令:80处理结束") == kBurst; },
                              std::chrono::seconds(60)))
        << program.log();
    const auto tools = platform::Process::findByName("Pictrel");
    EXPECT_EQ(tools.size(), 1u);
    for (const platform::ProcessId pid : tools) platform::Process::kill(pid);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(Velmaro, TakesTheStartFileWithoutArgumentsAndDeletesIt) {
    ServiceProgram program;
    program.write(
        "startInfo.json",
        R"({"userName":"teacher","tgt":"TGT-file-secret","isShowWnd":false,"appId":"a","operation":"openCaption"})");
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_FALSE(fs::exists(program.file("startInfo.json")));
    const std::string log = program.log();
    EXPECT_NE(log.find(R"(read info json{"appId":"a","isShowWnd":false,"operation":"openCaption","tgt":"***",)"),
              std::string::npos)
        << log;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    EXPECT_EQ(program.log().find("TGT-file-secret"), std::string::npos);
    EXPECT_EQ(program.output().find("TGT-file-secret"), std::string::npos);
}

TEST(Velmaro, KeepsTheTicketOfTheCommandLineOutOfTheLog) {
    ServiceProgram program;
    program.write("startInfo.json", R"({"userName":"u","tgt":"t","isShowWnd":true,"appId":"a"})");
    // The last argument is never looked at for flags.
    auto service = program.start({"app", "show", "teacher", "TGT-arg-secret", "op", "--userId=42", "end"});
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    const std::string log = program.log();
    EXPECT_NE(log.find("qorv_Velmaro::argCount!" + program.file("Velmaro").string() + " app show teacher *** op"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("obqusereid42"), std::string::npos) << log;
    EXPECT_EQ(log.find("TGT-arg-secret"), std::string::npos) << log;
    EXPECT_EQ(program.output().find("TGT-arg-secret"), std::string::npos);
    // With arguments the start file is not read.
    EXPECT_TRUE(fs::exists(program.file("startInfo.json")));
}

TEST(Velmaro, ASecondStartHandsOverAndLeavesNoTrace) {
    ServiceProgram program;
    UdpPeer guard("guard_peer");
    auto first = program.start();
    ASSERT_TRUE(program.waitLumoPort());
    ASSERT_TRUE(program.waitRunning()) << program.log();
    // The start-up thread's last line: its try to start the guard (there is
    // none to join).
    ASSERT_TRUE(program.waitLog("begin CreateProcess end2")) << program.log();
    const std::string log = program.log();
    const std::string store = RegistryStore();

    auto second = program.start({}, "second.txt");
    EXPECT_EQ(second->wait(30000), 0);
    EXPECT_EQ(guard.next(10000), kRestartNotice);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"obq"}, std::vector<std::string>{"--pp=wyn", "x"}}) {
        auto quiet = program.start(args, "quiet.txt");
        EXPECT_EQ(quiet->wait(30000), 0) << args[0];
        EXPECT_EQ(guard.next(1500), std::nullopt) << args[0];
    }
    EXPECT_EQ(program.log(), log);
    EXPECT_EQ(RegistryStore(), store);
    EXPECT_EQ(program.output("second.txt"), "");
    EXPECT_EQ(first->stop(SIGTERM, 20000), 0);
}

// The running service as a window of this test, to see what a second start
// sends it.
class RunningServiceWindow : public platform::Window {
public:
    std::vector<std::tuple<platform::MessageId, platform::WParam, platform::LParam>> seen;

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (id >= platform::WM_USER) seen.emplace_back(id, wParam, lParam);
        return defaultHandling(id, wParam, lParam);
    }
};

// Runs the test thread's loop until `done` or the time is up.
bool PumpUntil(RunningServiceWindow& window, const std::function<bool()>& done, int timeoutMs) {
    constexpr platform::TimerId kTick = 1;
    window.setTimer(kTick, 20);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int quitCode = 0;
    platform::MessageQueue::current().runUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; },
                                               quitCode);
    window.killTimer(kTick);
    return done();
}

TEST(Velmaro, ASecondStartPostsTheRunningWindowAndTellsTheGuard) {
    ServiceProgram program;
    const platform::NamedMutex instance("Velmaro_C01B73DA-D806-498A-BF18-8C0B019F7158");
    RunningServiceWindow window;
    window.create("Velmaro", "Lumora");
    UdpPeer guard("guard_peer");

    auto second = program.start();
    EXPECT_TRUE(PumpUntil(
        window, [&] { return !window.seen.empty(); }, 30000));
    ASSERT_EQ(window.seen.size(), 1u);
    EXPECT_EQ(window.seen[0], std::make_tuple(platform::MessageId{0x506}, platform::WParam{0}, platform::LParam{0}));
    EXPECT_EQ(second->wait(30000), 0);
    EXPECT_EQ(guard.next(10000), kRestartNotice);
    // Its own log is not opened (the gateway library it links opens its
    // "Portaxe.log" when loaded, as it does in every process).
    EXPECT_FALSE(fs::exists(program.file("log/qorv_Velmaro.log")));
    EXPECT_FALSE(platform::Registry().dword("Software\\lumo", "LUMOPORT"));

    window.seen.clear();
    auto quiet = program.start({"--courserecord_id=obq7"});
    EXPECT_EQ(quiet->wait(30000), 0);
    EXPECT_FALSE(PumpUntil(
        window, [&] { return !window.seen.empty(); }, 1000));
    EXPECT_EQ(guard.next(1000), std::nullopt);
    window.destroy();
}

TEST(Velmaro, ASecondStartWithoutARunningWindowSendsNothing) {
    ServiceProgram program;
    const platform::NamedMutex instance("Velmaro_C01B73DA-D806-498A-BF18-8C0B019F7158");
    UdpPeer guard("guard_peer");
    auto second = program.start();
    EXPECT_EQ(second->wait(30000), 0);
    EXPECT_EQ(guard.next(1500), std::nullopt);
}

// The start-up takes the display's DPI, by which the windows pick their
// layouts.
TEST(Velmaro, TakesTheDisplaysDpiAtStartUp) {
    lumo::test::XvfbDisplay display(1280, 720);
    const auto resources = lumo::test::TestRoot() / "resources";
    std::ofstream(resources) << "Xft.dpi: 192\n";
    ASSERT_EQ(display.run({"xrdb", "-nocpp", "-merge", resources.string()}), 0);
    ServiceProgram program;
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_NE(program.log().find("current sys dpi 192\n"), std::string::npos) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

}  // namespace

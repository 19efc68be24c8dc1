// Velmaro seen from outside: the program started from a program folder of
// the test's own, with the guard and the web-page client as peers on
// loopback. The service searches its port from 56789, so these tests hold
// the lock "velmaro_ports".
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "platform/FirewallList.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Window.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/support/UdpPorts.h"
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
    Poco::Net::DatagramSocket held(Poco::Net::SocketAddress::IPv4);
    try {
        held.bind(Poco::Net::SocketAddress("127.0.0.1", 56789), false);
    } catch (const Poco::Exception&) {
        // Another program holds it already, which is what the test needs.
    }
    if (const std::string taken = lumo::test::WaitForFreeUdpPorts({56796}, 10000); !taken.empty()) {
        GTEST_SKIP() << taken;
    }
    auto service = program.start();
    EXPECT_EQ(program.waitLumoPort(), 56796u);
    ASSERT_TRUE(program.waitRunning()) << program.log();

    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"nosuchword","id":7,"data":{}})");
    EXPECT_TRUE(program.waitLog("接收命令:999处理结束")) << program.log();
    EXPECT_NE(program.log().find("port=56796"), std::string::npos);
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

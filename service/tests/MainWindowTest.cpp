// Velmaro's main window seen from outside: the guard handshake against the
// guard peer, the programs it starts (argv recorded by argv_peer under
// their names), the web-page client's keep-alive and its loss, the log-in
// and log-out, the window messages of other programs and "appKill".
#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/FileContents.h"
#include "platform/Registry.h"
#include "platform/window/Window.h"
#include "service/devices/DeviceQueryWorker.h"
#include "tests/peers/PeeredService.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/peers/WindowPeerProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using lumo::test::Escaped;
using lumo::test::ServiceProgram;
using lumo::test::StartWindowPeer;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The arguments a program recorded when the service started it (argv_peer).
std::optional<std::vector<std::string>> WaitArgv(const ServiceProgram& program, const std::string& name,
                                                 int timeoutMs) {
    const fs::path record = program.file(name + ".argv");
    if (!lumo::test::WaitUntil([&] { return fs::exists(record); }, std::chrono::milliseconds(timeoutMs))) {
        return std::nullopt;
    }
    return ReadLines(record);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string JoinResponse(int port) {
    return R"({"req":"joinresponse","id":1301,"data":{"processname":"Wardel.exe","processpid":1,"processport":)" +
           std::to_string(port) + "}}";
}

// The main window of the running service, for messages from this process.
platform::WindowHandle ServiceWindow() {
    platform::WindowHandle window = 0;
    lumo::test::WaitUntil([&] { return (window = platform::Window::findByClass("Velmaro")) != 0; }, 30s);
    return window;
}

platform::LResult SendToService(platform::MessageId id, platform::WParam wParam = 0) {
    const auto result = platform::Window::sendMessage(ServiceWindow(), id, wParam, 0, 10000);
    EXPECT_TRUE(result.ok()) << id;
    return result.result;
}

TEST(MainWindow, JoinsTheRunningGuardAndAsksItForThePortsOnce) {
    ServiceProgram program;
    UdpPeer guard("guard_peer", "Wardel");
    UdpPeer stranger("webclient_peer");
    auto service = program.start();
    const int port = static_cast<int>(program.waitLumoPort().value_or(0));

    EXPECT_EQ(guard.next(30000), R"({"data":{"isjoinguard":0,"processname":"Velmaro.exe","processpath":")" +
                                     Escaped(program.folder().string() + "/") + R"(","processpid":)" +
                                     std::to_string(service->pid()) + R"(,"processport":)" + std::to_string(port) +
                                     R"(},"id":1102,"req":"joinguard"})");

    // Only the guard's own port names the guard, and a port of 0 names nothing.
    stranger.send("lumo", JoinResponse(stranger.port()));
    guard.send("lumo", JoinResponse(0));
    EXPECT_EQ(guard.next(2000), std::nullopt);
    EXPECT_TRUE(program.waitLog("ignored joinresponse with port 0")) << program.log();
    EXPECT_NE(program.log().find("ignored joinresponse from port " + std::to_string(stranger.port()) +
                                 ", the guard's port is " + std::to_string(guard.port())),
              std::string::npos);

    const auto asked = Clock::now();
    guard.send("lumo", JoinResponse(guard.port()));
    const std::string query = R"({"data":{"myport":)" + std::to_string(port) +
                              R"(,"processname":"Velmaro.exe","processpath":"","queryprocessname":")";
    const auto webClient = guard.nextTimed(10000);
    ASSERT_TRUE(webClient);
    EXPECT_EQ(webClient->text, query + R"(duzori.exe"},"id":888,"req":"queryport"})");
    const auto uploadTool = guard.nextTimed(10000);
    ASSERT_TRUE(uploadTool);
    EXPECT_EQ(uploadTool->text, query + R"(Sendrel.exe"},"id":999,"req":"queryport"})");
    // Not before 500 ms after the answer.
    EXPECT_GE(Seconds(webClient->at - asked), 0.5);

    // With the upload tool's port known, a later answer asks nothing.
    guard.send(
        "lumo",
        R"({"req":"queryportresponse","id":999,"data":{"processname":"Sendrel.exe","processpid":2,"processport":56501}})");
    EXPECT_TRUE(program.waitLog("查询到Sendrel.exe端口号：56501")) << program.log();
    guard.send("lumo", JoinResponse(guard.port()));
    EXPECT_EQ(guard.next(2000), std::nullopt);
    EXPECT_EQ(ServiceProgram::count(program.log(), "guard threadid"), 2u) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(MainWindow, StartsTheGuardWhenNoneRunsAndTheUploadToolForAnUnsentLesson) {
    for (const bool wyn : {false, true}) {
        ServiceProgram program;
        program.install(lumo::test::BinDir() / "argv_peer", "Wardel");
        program.install(lumo::test::BinDir() / "argv_peer", "Sendrel");
        fs::remove(program.file("Wardel.argv"));
        fs::remove(program.file("Sendrel.argv"));
        platform::Registry().setText("Software\\lumoCache", "hasrecord", "1");
        // The port of this run, not of the one before.
        platform::Registry().deleteValue("Software\\lumo", "LUMOPORT");
        auto service = wyn ? program.start({"--pp=wyn", "--from=toolbar"}) : program.start();
        const std::string port = std::to_string(program.waitLumoPort().value_or(0));
        const std::string source = wyn ? "--src=wyn" : "--src=lumo";

        EXPECT_EQ(WaitArgv(program, "Wardel", 30000),
                  (std::vector<std::string>{program.file("Wardel").string(), port, "0", source}));
        EXPECT_EQ(WaitArgv(program, "Sendrel", 30000),
                  (std::vector<std::string>{program.file("Sendrel").string(), source}));
        EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    }
}

TEST(MainWindow, AnswersKeepAlivesAndStartsALostClientAgain) {
    ServiceProgram program;
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ElectronBinPath":"./duzori"}})");
    program.install(lumo::test::BinDir() / "argv_peer", "duzori");
    auto service = program.start();
    const int port = static_cast<int>(program.waitLumoPort().value_or(0));
    ASSERT_TRUE(program.waitRunning()) << program.log();

    // No keep-alive yet: no time-out is counted.
    std::this_thread::sleep_for(10800ms);
    EXPECT_EQ(program.log().find("nw lost connection!"), std::string::npos);

    auto splash = StartWindowPeer("--class", "lumo_launcher");

    UdpPeer client("webclient_peer");
    const std::string alive = std::to_string(client.pid());
    client.send("lumo", R"({"req":"keeplive","id":7,"data":{"uiport":)" + std::to_string(client.port()) +
                            R"(,"UIProcessID":)" + alive + "}}");
    const std::string hasDevs = DeviceQueryWorker::GetInstance().HasVideoDevice() ? "true" : "false";
    const std::string state =
        R"({"data":{"action":"keeplive","appId":"","connectState":false,"from":"mic","hasDevs":)" + hasDevs +
        R"(,"isDirectShowRunning":false,"micHardId":0,)";
    EXPECT_EQ(client.next(10000), state + R"("mqConnectStatus":false,"otherClientOperation":""},"id":7,"rsp":200})");
    EXPECT_EQ(splash->readLine(10000), "closed");
    // The data folder is offered once the client is known; after the first
    // answer the client also learns the receiver's type and the device list.
    std::optional<std::string> offered;
    bool boxTypeTold = false;
    while (!offered || !boxTypeTold) {
        const auto datagram = client.next(10000);
        ASSERT_TRUE(datagram) << "offered: " << offered.has_value() << ", box type: " << boxTypeTold;
        if (datagram->find("\"changeDefaultPath\"") != std::string::npos) offered = datagram;
        if (*datagram == R"({"data":"{\"boxType\":-1}","id":600,"req":"boxType"})") boxTypeTold = true;
    }
    const std::string head = R"({"data":{"defaultPath":")";
    const std::string tail = R"("},"id":60009,"req":"changeDefaultPath"})";
    ASSERT_EQ(offered->rfind(head, 0), 0u) << *offered;
    ASSERT_EQ(offered->substr(offered->size() - tail.size()), tail) << *offered;
    // The folder is offered first and written to local.dat right after.
    auto local = ReadLines(program.file("lumodata/local.dat"));
    for (const auto deadline = Clock::now() + 10s; local.empty() && Clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
        local = ReadLines(program.file("lumodata/local.dat"));
    }
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(*offered, head + Escaped(local.back().substr(0, local.back().find('\r'))) + tail);

    // Silent while its process runs: noticed, nothing started.
    const auto lastAlive = Clock::now();
    client.send("lumo", R"({"req":"keeplive","id":8,"data":{}})");
    const auto answer = client.nextWith(R"("id":8,"rsp":200)", 10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, state + R"("otherClientOperation":""},"id":8,"rsp":200})");
    ASSERT_TRUE(program.waitLog("nw lost connection!", 15000)) << program.log();
    EXPECT_GE(Seconds(Clock::now() - lastAlive), 10.0);
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(fs::exists(program.file("duzori.argv")));
    EXPECT_EQ(program.log().find("cannot find duzori.exe restart"), std::string::npos);

    // Silent with its process gone: the client is started again 10 s after
    // its last keep-alive and the 200 ms that the service gives it.
    client.kill();
    UdpPeer next("webclient_peer");
    const auto lastHeard = Clock::now();
    next.send("lumo", R"({"req":"keeplive","id":9,"data":{"uiport":)" + std::to_string(next.port()) + "}}");
    EXPECT_EQ(next.next(10000), state + R"("otherClientOperation":""},"id":9,"rsp":200})");
    const auto argv = WaitArgv(program, "duzori", 20000);
    const double after = Seconds(Clock::now() - lastHeard);
    ASSERT_TRUE(argv);
    EXPECT_GE(after, 10.2);
    ASSERT_GE(argv->size(), 2u);
    EXPECT_EQ((*argv)[0], program.file("duzori").string());
    EXPECT_EQ((*argv)[1].rfind(std::to_string(port) + " 1 " + std::to_string(service->pid()) + " ", 0), 0u)
        << (*argv)[1];
    // What the lost client had started is stopped through the service's own port.
    const std::string log = program.log();
    const std::size_t restart = log.find("cannot find duzori.exe restart");
    ASSERT_NE(restart, std::string::npos) << log;
    EXPECT_TRUE(program.waitLog("接收命令:17处理结束")) << program.log();
    const std::string later = program.log().substr(restart);
    const std::size_t stopmsc = later.find("接收命令:3\n");
    const std::size_t stoprecorder = later.find("接收命令:1\n");
    const std::size_t loginOut = later.find("接收命令:17\n");
    EXPECT_LT(stopmsc, stoprecorder);
    EXPECT_LT(stoprecorder, loginOut);
    EXPECT_NE(loginOut, std::string::npos) << later;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// The real start-up splash, started beside the service as the product's
// launcher starts it, ends with 0 on the first keep-alive of the client.
TEST(MainWindow, TheFirstKeepAliveClosesTheStartUpSplash) {
    lumo::test::XvfbDisplay display;
    ServiceProgram program;
    program.install(lumo::test::BinDir() / "Loadmere", "Loadmere");
    lumo::test::ChildProcess::Options options;
    options.stdoutFile = program.file("splash.txt").string();
    lumo::test::ChildProcess splash({program.file("Loadmere").string(), "0"}, options);
    platform::WindowPlacement placement;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto window = platform::Window::findByClass("lumo_launcher");
            return window != 0 && platform::Window::placementOf(window, placement) == platform::SendStatus::Ok &&
                   placement.visible;
        },
        std::chrono::milliseconds(30000)));

    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_FALSE(splash.wait(0).has_value()) << "the splash waits for the client";
    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"keeplive","id":1,"data":{"uiport":)" + std::to_string(client.port()) + "}}");
    EXPECT_TRUE(client.next(10000)) << "answered";
    EXPECT_EQ(splash.wait(20000), 0);
    const std::string splashLog = platform::ReadFileContents(program.file("log/qorv_start.log")).value_or("");
    EXPECT_NE(splashLog.find("receive Close MES"), std::string::npos) << splashLog;
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(MainWindow, LogInAndOutTellTheUploadToolAndMessagesGiveTheirResults) {
    ServiceProgram program;
    // Publishes its port as the guard's: the peers' ports come only from there.
    UdpPeer guard("guard_peer");
    auto service = program.start();
    ASSERT_TRUE(program.waitLog("begin CreateProcess end2")) << program.log();
    UdpPeer client("webclient_peer");
    UdpPeer uploadTool("webclient_peer");

    // Messages of other programs: nobody is logged in, nothing records; a
    // second start's 0x506 and a close leave the service as it is.
    EXPECT_EQ(SendToService(1225), 0);
    EXPECT_EQ(SendToService(1325), 0);
    const std::string before = program.log();
    EXPECT_TRUE(platform::Window::postMessage(ServiceWindow(), 0x506));
    EXPECT_TRUE(platform::Window::postMessage(ServiceWindow(), platform::WM_CLOSE));
    EXPECT_EQ(SendToService(1325), 0);
    EXPECT_EQ(program.log(), before);

    // The upload tool's port from the guard's change notice; 0 changes nothing.
    guard.send("lumo", R"({"req":"portchange","id":1,"data":{"processname":"Sendrel.exe","processport":)" +
                           std::to_string(uploadTool.port()) + "}}");
    guard.send("lumo", R"({"req":"portchange","id":2,"data":{"processname":"Sendrel.exe","processport":0}})");
    client.send("lumo", R"({"req":"loginOut","id":3,"data":{}})");
    EXPECT_TRUE(program.waitLog("接收命令:17处理结束")) << program.log();
    EXPECT_EQ(uploadTool.next(1000), std::nullopt) << "no log-out before a log-in";

    client.send(
        "lumo",
        R"({"req":"recharge","id":4,"data":{"userId":"t-1","subject":"数学","className":"三班","phase":"初中","userName":"%E5%BC%A0"}})");
    EXPECT_EQ(uploadTool.next(10000), R"({"data":{"userid":"t-1"},"id":1102,"req":"userlogin"})");
    EXPECT_TRUE(program.waitLog("Login user info--login-t-1-三班-数学-初中")) << program.log();
    EXPECT_EQ(SendToService(1225), 1);

    auto recorder = StartWindowPeer("--title", "Scrivo");
    client.send("lumo", R"({"req":"loginOut","id":5,"data":{}})");
    EXPECT_EQ(uploadTool.next(10000), R"({"data":{"userid":""},"id":1102,"req":"userlogout"})");
    EXPECT_EQ(recorder->readLine(10000), "closed");
    EXPECT_EQ(SendToService(1225), 0);
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

TEST(MainWindow, AppKillEndsTheServiceAtOnceAfterClosingTheRecorderWindow) {
    ServiceProgram program;
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    // Started after the service, whose start-up closes a leftover recorder window.
    auto recorder = StartWindowPeer("--title", "Scrivo");
    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"appKill","id":1,"data":{}})");
    EXPECT_EQ(service->wait(20000), 0);
    EXPECT_EQ(recorder->readLine(10000), "closed");
    const std::string log = program.log();
    EXPECT_NE(log.find("接收命令:61\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("接收命令:61处理结束"), std::string::npos) << log;
    EXPECT_EQ(log.find("DoEventBeforeExit end"), std::string::npos) << log;
}

// Tools and tests read the main window of the running service from outside.
TEST(MainWindow, ItsControlsAreDumpedAsJsonFromAnotherProcess) {
    ServiceProgram program;
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    int exitCode = -1;
    const std::string dump =
        lumo::test::CommandOutput({(lumo::test::BinDir() / "lwin").string(), "dump", "Velmaro"}, &exitCode, 30000);
    ASSERT_EQ(exitCode, 0) << dump;
    const auto state = Poco::JSON::Parser().parse(dump).extract<Poco::JSON::Object::Ptr>();
    EXPECT_EQ(state->getObject("window")->getValue<std::string>("class"), "Velmaro");
    EXPECT_EQ(state->getObject("window")->getValue<std::string>("title"), "Lumora");
    EXPECT_EQ(state->getObject("root")->getValue<std::string>("name"), "body");
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

}  // namespace

// The service, the guard and the upload tool together, as they run on a
// teacher's machine: the service starts the guard and the upload tool, and
// they find each other's ports through the guard.
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/FileContents.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "tests/peers/ServiceProgram.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitUntil.h"

namespace {

using lumo::test::ServiceProgram;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

// Ends every guard and upload tool of this test's session when the test
// ends, however it ends: the service does not end them.
struct CompanionsEnd {
    ~CompanionsEnd() {
        for (const char* name : {"Wardel", "Sendrel"}) {
            for (const platform::ProcessId pid : platform::Process::findByName(name)) platform::Process::kill(pid);
        }
    }
};

TEST(GuardEndToEnd, TheServiceStartsTheGuardAndTheProgramsFindEachOtherThroughIt) {
    ServiceProgram program;
    const CompanionsEnd companionsEnd;
    program.install(lumo::test::BinDir() / "Wardel", "Wardel");
    program.install(lumo::test::BinDir() / "Sendrel", "Sendrel");
    platform::Registry().setText("Software\\lumoCache", "hasrecord", "1");  // the service starts the upload tool
    const lumo::test::ScopedEnv fastWatch("LUMO_GUARD_WATCH_MS", "300");
    auto service = program.start();
    const int servicePort = static_cast<int>(program.waitLumoPort().value_or(0));
    auto guardLog = [&] { return platform::ReadFileContents(program.file("log/Wardel.log")).value_or(""); };
    auto waitGuardLog = [&](const std::string& part) {
        return WaitUntil([&] { return guardLog().find(part) != std::string::npos; }, std::chrono::milliseconds(30000));
    };

    // The guard answered the service from its published port: the service asked for both ports.
    EXPECT_TRUE(waitGuardLog("查询进程duzori.exe的端口号.返回值：0返回ID:888")) << guardLog() << program.log();
    EXPECT_TRUE(waitGuardLog("查询进程Sendrel.exe的端口号.返回值：")) << guardLog();
    EXPECT_TRUE(waitGuardLog("返回ID:999")) << guardLog();
    EXPECT_EQ(program.log().find("ignored joinresponse"), std::string::npos) << program.log();

    // The upload tool joined, learnt the service's port, and the service learnt its port.
    ASSERT_TRUE(waitGuardLog("进程：Sendrel.exe端口号：")) << guardLog();
    EXPECT_TRUE(waitGuardLog("查询进程Velmaro.exe的端口号.返回值：" + std::to_string(servicePort))) << guardLog();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string log = program.log();
            return log.find("收到Sendrel.exe返回的端口号：") != std::string::npos ||
                   log.find("查询到Sendrel.exe端口号：") != std::string::npos;
        },
        std::chrono::milliseconds(30000)))
        << program.log();
    const std::string uploadLog = platform::ReadFileContents(program.file("log/upload.log")).value_or("");
    EXPECT_EQ(uploadLog.find("ignored"), std::string::npos) << uploadLog;

    // A word the guard does not know changes nothing and is not answered.
    Poco::Net::DatagramSocket stranger(Poco::Net::SocketAddress("127.0.0.1", 0), false);
    const int guardPort = static_cast<int>(platform::Registry().dword("Software\\lumo", "GUARDPORT").value_or(0));
    const std::size_t before = guardLog().size();
    const std::string hello = R"({"req":"hello","id":1,"data":{"processname":"Velmaro.exe","processport":1}})";
    stranger.sendTo(hello.data(), static_cast<int>(hello.size()),
                    Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(guardPort)));
    stranger.setReceiveTimeout(Poco::Timespan(300 * 1000));
    char buffer[1024];
    EXPECT_THROW(stranger.receiveBytes(buffer, sizeof buffer), Poco::TimeoutException);
    // Services of tests beside this one may tell the guard's first port of their end; the word is not heard.
    EXPECT_EQ(guardLog().substr(before).find("hello"), std::string::npos) << guardLog();

    // The upload tool beats: killed, it is started again once its beats stop.
    const std::vector<platform::ProcessId> uploadTools = platform::Process::findByName("Sendrel");
    ASSERT_EQ(uploadTools.size(), 1u);
    std::this_thread::sleep_for(1500ms);  // a beat or two
    platform::Process::kill(uploadTools.front());
    EXPECT_TRUE(waitGuardLog("进程：Sendrel.exe尝试拉起")) << guardLog();
    EXPECT_TRUE(waitGuardLog("拉起成功")) << guardLog();
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto now = platform::Process::findByName("Sendrel");
            return now.size() == 1 && now.front() != uploadTools.front();
        },
        std::chrono::milliseconds(10000)));

    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
}

// The end of a session sends the service SIGTERM: it runs its exit steps
// (the guard's "quit" among them, which the main window's own test hears)
// and leaves no guard, upload tool or recorder host of its folder behind.
TEST(GuardEndToEnd, ASigtermLeavesNoProgramOfTheFolderBehind) {
    ServiceProgram program;
    const CompanionsEnd companionsEnd;
    program.install(lumo::test::BinDir() / "Wardel", "Wardel");
    program.install(lumo::test::BinDir() / "Sendrel", "Sendrel");
    program.install(lumo::test::BinDir() / "window_peer", "record");
    platform::Registry().setText("Software\\lumoCache", "hasrecord", "1");  // the service starts the upload tool
    auto service = program.start();
    auto running = [](const char* name) { return !platform::Process::findByName(name).empty(); };
    ASSERT_TRUE(WaitUntil([&] { return running("Wardel") && running("Sendrel"); }, std::chrono::milliseconds(30000)))
        << program.log();
    ASSERT_TRUE(program.waitLog("收到加入响应消息")) << program.log();
    // After the start-up, which ends a recorder host left from before.
    ASSERT_TRUE(program.waitLog("init processID")) << program.log();
    lumo::test::ChildProcess::Options options;
    options.pipeStdout = true;
    lumo::test::ChildProcess recorder({program.file("record").string(), "--class", "Scrivo", "--title", "Scrivo"},
                                      options);
    ASSERT_EQ(recorder.readLine(30000).rfind("ready ", 0), 0u);

    EXPECT_EQ(service->stop(SIGTERM, 30000), 0);
    EXPECT_TRUE(WaitUntil([&] { return !running("Wardel") && !running("Sendrel") && !running("record"); },
                          std::chrono::milliseconds(10000)))
        << program.log();
    EXPECT_NE(program.log().find("DoEventBeforeExit end"), std::string::npos) << program.log();
}

}  // namespace

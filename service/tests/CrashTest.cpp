// A crash of the running service on purpose: the report under log/, the
// recorder host's window (window_peer titled "Scrivo") told to stop and
// then closed, and the crash uploader (argv_peer as "Faultpost") started
// with the course's "vad" folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "tests/peers/ServiceProgram.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;
using lumo::test::BinDir;
using lumo::test::ServiceProgram;
using lumo::test::UdpPeer;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

TEST(ServiceCrash, TheReportIsWrittenTheRecorderStoppedAndTheUploaderStarted) {
    ServiceProgram program;
    program.install(BinDir() / "argv_peer", "Faultpost");
    const fs::path trigger = program.file("crash-now");
    auto service = program.start({"--test-crash=" + trigger.string()});
    ASSERT_TRUE(program.waitRunning()) << program.log();
    // After the start-up, which closes a recorder host left from before.
    ASSERT_TRUE(program.waitLog("init processID")) << program.log();
    lumo::test::ChildProcess::Options options;
    options.pipeStdout = true;
    lumo::test::ChildProcess recorder({(BinDir() / "window_peer").string(), "--class", "Scrivo", "--title", "Scrivo"},
                                      options);
    ASSERT_EQ(recorder.readLine(30000).rfind("ready ", 0), 0u);
    std::ofstream(trigger) << "now";
    const auto code = service->wait(60000);
    ASSERT_TRUE(code.has_value()) << program.log();

    EXPECT_EQ(recorder.readLine(30000), R"(copydata 0 {"command":3})");
    EXPECT_EQ(recorder.readLine(30000), "closed");

    std::vector<std::string> reports;
    for (const auto& entry : fs::directory_iterator(program.file("log"))) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, std::regex("[0-9]{8}_[0-9]{6}\\.dmp"))) reports.push_back(name);
    }
    EXPECT_EQ(reports.size(), 1u);

    const fs::path argv = program.file("Faultpost.argv");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(argv); }, 30s)) << program.log();
    std::ifstream in(argv);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], program.file("Faultpost").string());
    EXPECT_EQ(fs::path(lines[1]).filename(), "vad");
}

// The crash trigger is a test's explicit option: the environment of the
// program a teacher runs cannot crash it.
TEST(ServiceCrash, TheEnvironmentTriggersNoCrash) {
    ServiceProgram program;
    program.install(BinDir() / "argv_peer", "Faultpost");
    const fs::path trigger = program.file("crash-now");
    std::ofstream(trigger) << "now";
    const lumo::test::ScopedEnv crash("LUMO_TEST_CRASH", trigger.string());
    auto service = program.start();
    ASSERT_TRUE(program.waitRunning()) << program.log();
    ASSERT_TRUE(program.waitLog("init processID")) << program.log();
    // Well past the moment the trigger was looked at: a request is served.
    UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"nosuchword","id":1,"data":{}})");
    ASSERT_TRUE(program.waitLog("接收命令:999处理结束")) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0) << program.log();
    EXPECT_FALSE(fs::exists(program.file("Faultpost.argv")));
}

}  // namespace

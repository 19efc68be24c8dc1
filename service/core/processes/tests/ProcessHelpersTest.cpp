// Starting, finding and ending real child programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/app/tests/ProgramFolder.h"
#include "platform/Process.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/processes/WebUIProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

// A copy of sleep under a name no other process has.
std::string Sleeper(const std::string& tag) {
    const fs::path copy = lumo::test::TestRoot() / ("lumosleep" + tag + std::to_string(::getpid()));
    fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

bool WaitGone(platform::ProcessId pid) {
    return lumo::test::WaitUntil([pid] { return !platform::Process::isAlive(pid); }, std::chrono::seconds(5));
}

TEST(StartProcess, StartsAndFindsByExactName) {
    const std::string program = Sleeper("a");
    const std::string name = fs::path(program).filename().string();
    lumo::test::LogCapture log;
    const auto pid = StartProcess(program + " 30", kShowNormal);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(log.contains("begin CreateProcess end2")) << log.text();
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_TRUE(IsProcessRunning(name + ".exe"));
    std::string upper = name;
    upper[0] = 'L';
    EXPECT_FALSE(IsProcessRunning(upper));
    EXPECT_EQ(OpenProcessByName(name), pid);
    EXPECT_TRUE(IsProcessIdAlive(pid));
    EXPECT_FALSE(IsProcessIdAlive(0));
    KillProcessByName(name);
    EXPECT_TRUE(WaitGone(pid));
    EXPECT_EQ(OpenProcessAllAccess(pid), 0);
}

TEST(StartProcess, AMissingProgramIsZeroWithTheErrorNumber) {
    lumo::test::LogCapture log;
    testing::internal::CaptureStdout();
    EXPECT_EQ(StartProcess((lumo::test::TestRoot() / "nothing.exe").string(), kShowNormal), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2");
    EXPECT_TRUE(log.contains("begin CreateProcess end2 err2")) << log.text();
}

TEST(KillProcessByName, EndsOnlyTheFirst) {
    const std::string program = Sleeper("b");
    const auto first = StartProcess(program + " 30", kShowHidden);
    const auto second = StartProcess(program + " 30", kShowHidden);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    KillProcessByName(fs::path(program).filename().string());
    EXPECT_TRUE(WaitGone(std::min(first, second)));
    EXPECT_TRUE(IsProcessIdAlive(std::max(first, second)));
    KillProcessById(std::max(first, second));
    EXPECT_TRUE(WaitGone(std::max(first, second)));
}

TEST(RunCommand, WaitsOnlyWhenAsked) {
    const std::string program = Sleeper("c");
    const auto started = std::chrono::steady_clock::now();
    RunCommand(program + " 0.5", true);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(450));

    RunCommand(program + " 30", false);
    // Back while the sleeper still runs: a wait for it would have seen it end.
    const std::string name = fs::path(program).filename().string();
    EXPECT_TRUE(IsProcessRunning(name)) << "waited for the sleeper";
    RunCommand("taskkill /f /im " + name + ".exe", true);
    lumo::test::WaitUntil([&] { return !IsProcessRunning(name); }, std::chrono::seconds(5));
    EXPECT_FALSE(IsProcessRunning(name));
}

TEST(WebUIProcess, CommandLineOfTheClient) {
    lumo::test::ProgramFolder program;
    program.write("Velmaro.json",
                  R"({"UPLOAD_CONFIG":{"ElectronBinPath":"ui/duzori.exe","UIResoucePath":"res x","modle":1}})");
    WebUIProcess client;
    EXPECT_EQ(client.GetProgramPath(), program.file("ui/duzori.exe").string());
    const std::string folder = program.path().string() + "/";
    EXPECT_EQ(client.BuildCommandLine(true, "res x", 56789), program.file("ui/duzori.exe").string() +
                                                                 " res x \"56789 1 " + std::to_string(::getpid()) +
                                                                 " 1\" \"--disable-gpu\"  \"" + folder + "\"");
    EXPECT_EQ(client.BuildCommandLine(false, std::string(600, 'r'), 56789), "");
}

TEST(WebUIProcess, StartsAndStopsTheClient) {
    lumo::test::ProgramFolder program;
    fs::create_directories(program.file("ui"));
    const fs::path args = program.file("args.txt");
    // Written aside and renamed, so the test never reads a half-written list.
    program.write("ui/duzori", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " + args.string() + ".part\nmv " +
                                   args.string() + ".part " + args.string() + "\nexec sleep 30\n");
    fs::permissions(program.file("ui/duzori"), fs::perms::owner_all);
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ElectronBinPath":"ui/duzori.exe","UIResoucePath":"res"}})");

    WebUIProcess client;
    client.Start(false, L"", 56790);
    const auto pid = client.GetProcessId();
    ASSERT_GT(pid, 0);
    lumo::test::WaitUntil([&] { return fs::exists(args); }, std::chrono::seconds(5));
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "res");
    EXPECT_EQ(lines[1], "56790 0 " + std::to_string(::getpid()) + " 0");
    EXPECT_EQ(lines[2], "--disable-gpu");
    EXPECT_EQ(lines[3], program.path().string() + "/");

    client.Stop();
    EXPECT_EQ(client.GetProcessId(), 0);
    EXPECT_TRUE(WaitGone(pid));
}

}  // namespace

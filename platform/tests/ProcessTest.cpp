#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/FileContents.h"
#include "platform/Process.h"
#include "platform/tests/ProbePath.h"
#include "platform/tests/TestProcesses.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestFolders.h"

namespace {

using lumo::test::TestRoot;
using platform::Process;
using platform::ProcessId;
using platform::test::Ending;

// The probe under another name, as a program of this system is deployed.
std::filesystem::path InstallProbe(const std::filesystem::path& relative) {
    const auto target = TestRoot() / relative;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(platform::test::ProbePath(), target);
    return target;
}

// The arguments, once the new program has set them up: the start returns
// as soon as the program is executing, a moment before that.
std::vector<std::string> ArgumentsOf(ProcessId pid) {
    for (int i = 0; i < 500; ++i) {
        if (auto arguments = Process::argumentsOf(pid); !arguments.empty()) {
            return arguments;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// What a name finds once it finds just the expected processes, or its last
// answer after five seconds. A shell forks before it execs a script's
// command: for that moment the child is a copy of the script, name and all.
std::vector<ProcessId> FindByNameSoon(const std::string& name, const std::vector<ProcessId>& expected) {
    std::vector<ProcessId> found;
    for (int i = 0; i < 500 && (found = Process::findByName(name)) != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
}

// Names unique to this test run, so that parallel tests never meet.
std::string UniqueName(const char* stem) { return stem + std::to_string(getpid()); }

TEST(Process, ProgramsStartedThroughALinkOrAsAScriptAnswerToTheirOwnName) {
    const auto link = TestRoot() / UniqueName("Velmaro");
    std::filesystem::create_symlink(platform::test::ProbePath(), link);
    const ProcessId linked = Process::spawn({link.string(), "sleep"});
    Ending endLinked{linked};

    const auto script = TestRoot() / UniqueName("duzori");
    std::ofstream(script) << "#!/bin/sh\nsleep 60\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const ProcessId scripted = Process::spawn({script.string()});
    Ending endScripted{scripted};
    struct EndSession {  // the script's sleep too: it started in a session of its own
        ProcessId leader;
        ~EndSession() { ::kill(-leader, SIGKILL); }
    } endSleep{scripted};

    EXPECT_EQ(FindByNameSoon(UniqueName("Velmaro") + ".exe", {linked}), std::vector<ProcessId>{linked});
    EXPECT_EQ(FindByNameSoon(UniqueName("duzori") + ".exe", {scripted}), std::vector<ProcessId>{scripted});
}

TEST(Process, CommandLinesAreSplitByWindowsRulesNotByAShell) {
    const auto program = InstallProbe("my programs/" + UniqueName("tool"));
    const std::string marker = (TestRoot() / "never").string();
    const ProcessId pid =
        Process::spawnCommandLine("\"" + program.string() + ".exe\" sleep \"a b\" $(touch " + marker + ")");
    Ending ending{pid};
    EXPECT_EQ(ArgumentsOf(pid), (std::vector<std::string>{program.string(), "sleep", "a b", "$(touch", marker + ")"}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(Process::findByName(UniqueName("tool") + ".exe"), std::vector<ProcessId>{pid});
}

TEST(Process, StartedProgramsInheritNoDescriptorButTheStandardOnes) {
    const auto secret = TestRoot() / "held-open";
    std::ofstream(secret) << "x";
    const int leaked = open(secret.c_str(), O_RDONLY);  // not close-on-exec
    ASSERT_GE(leaked, 0);
    const ProcessId pid = Process::spawn({platform::test::ProbePath().string(), "sleep"});
    Ending ending{pid};
    close(leaked);
    ASSERT_FALSE(ArgumentsOf(pid).empty());
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code gone;  // the loader's own descriptors come and go
        EXPECT_NE(std::filesystem::read_symlink(entry.path(), gone), secret) << entry.path();
    }
}

TEST(Process, WaitGivesTheExitCodeOfItsChildrenAndTheEndOfOthers) {
    const ProcessId pid = Process::spawn({"/bin/sh", "-c", "exit 3"});
    EXPECT_EQ(Process::wait(pid, 10000), 3);
    EXPECT_FALSE(Process::isAlive(pid));

    const ProcessId sleeper = Process::spawn({platform::test::ProbePath().string(), "sleep"});
    Ending ending{sleeper};
    EXPECT_FALSE(Process::wait(sleeper, 50));
    EXPECT_TRUE(Process::isAlive(sleeper));

    // A process this one did not start through the layer.
    lumo::test::ChildProcess other(platform::test::ProbePath(), {"sleep"});
    ASSERT_EQ(other.readLine(), "ready");
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Process::kill(other.pid());
    });
    EXPECT_EQ(Process::wait(other.pid(), 10000), -1);
    killer.join();
    EXPECT_FALSE(Process::isAlive(other.pid()));  // ended, though its parent has not collected it yet
}

TEST(Process, EndedChildrenAreCollectedWithoutAWait) {
    const ProcessId pid = Process::spawn({"/bin/true"});
    for (int i = 0; i < 500 && Process::isAlive(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(Process::isAlive(pid));
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));  // no zombie left
    EXPECT_EQ(Process::wait(pid, 0), 0);
}

TEST(Process, MissingProgramsAndSpecialIdsFailCleanly) {
    for (const std::string& program : {std::string("/nowhere/Faultpost.exe"), std::string("no-such-program.exe")}) {
        try {
            Process::spawn({program});
            ADD_FAILURE() << program << " started";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), ENOENT) << program;
        }
    }
    EXPECT_FALSE(Process::isAlive(0));
    EXPECT_FALSE(Process::kill(0));
    EXPECT_FALSE(Process::kill(-1));
    EXPECT_TRUE(Process::isAlive(getpid()));
    EXPECT_EQ(Process::nameOf(999999999), "");
}

TEST(Process, RunAsStartsNormallyAndSaysThereIsNoElevation) {
    const lumo::test::DebugOutputCapture debug;
    const auto program = InstallProbe("Faultpost");
    const ProcessId pid = Process::runAs(program.string() + ".exe", "sleep \"D:/course/vad\"");
    Ending ending{pid};
    EXPECT_TRUE(Process::isAlive(pid));
    EXPECT_EQ(ArgumentsOf(pid), (std::vector<std::string>{program.string(), "sleep", "D:/course/vad"}));
    const auto written = platform::ReadFileContents(debug.file());
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("no elevation"), std::string::npos);
}

}  // namespace

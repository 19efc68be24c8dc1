#include "platform/Process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/tests/ProbePath.h"
#include "tests/support/TestFolders.h"

// Process names are looked up machine-wide: tests that start or end
// programs by a design name take the "process-names" lock.
namespace {

using lumo::test::TestRoot;
using platform::Process;
using platform::ProcessId;

TEST(Process, LongNameIsFoundAndEndedByItsExeName) {
    const auto program = TestRoot() / "update" / "LUMO_REVLOUNUI_UPDATE_1";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::copy_file(platform::test::ProbePath(), program);
    const ProcessId pid = Process::spawn({program.string() + ".exe", "sleep"});
    struct Ending {
        ProcessId pid;
        ~Ending() {
            Process::kill(pid);
            Process::wait(pid, 5000);
        }
    } ending{pid};
    EXPECT_TRUE(Process::isAlive(pid));
    EXPECT_EQ(Process::nameOf(pid), "LUMO_REVLOUNUI_UPDATE_1");
    EXPECT_EQ(Process::findByName("LUMO_REVLOUNUI_UPDATE_1.exe"), std::vector<ProcessId>{pid});
    EXPECT_EQ(Process::findByName("LUMO_REVLOUNUI_UPDATE_1"), std::vector<ProcessId>{pid});
    EXPECT_FALSE(Process::isRunning("lumo_revlounui_update_1.exe"));  // names compare exactly
    EXPECT_FALSE(Process::isRunning("LUMO_REVLOUNUI_UPDATE"));

    EXPECT_TRUE(Process::killByName("LUMO_REVLOUNUI_UPDATE_1.exe"));
    EXPECT_EQ(Process::wait(pid, 10000), 128 + SIGKILL);
    EXPECT_FALSE(Process::isAlive(pid));
    EXPECT_FALSE(Process::isRunning("LUMO_REVLOUNUI_UPDATE_1.exe"));
    EXPECT_FALSE(Process::killByName("LUMO_REVLOUNUI_UPDATE_1.exe"));
}

}  // namespace

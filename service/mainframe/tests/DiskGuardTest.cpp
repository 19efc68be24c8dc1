// The disk checks: the warning at a log-in when the newest data folder's
// drive is short of "FreeSpace", and the guard of a running recording
// whose video would no longer fit, on the test's own file system with
// sparse videos.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/DiskGuard.h"
#include "service/mainframe/LessonHandOver.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

TEST(CheckDiskSpace, WarnsBelowTheSettingAndNeverOnAnUnreadableDrive) {
    lumo::test::ProgramFolder program;
    lumo::test::LogCapture log;
    const fs::path data = lumo::test::TestRoot() / "data";
    fs::create_directories(data);
    fs::create_directories(fs::path(LocalDataFilePath()).parent_path());
    SaveLocalDataPath(data.string());
    struct Case {
        int freeSpaceSetting;
        bool warned;
    } cases[] = {{0, false}, {1 << 30, true}};
    for (const Case& c : cases) {
        program.write("Velmaro.json", R"({"VELMARO_CONFIG":{"FreeSpace":)" + std::to_string(c.freeSpaceSetting) + "}}");
        int warnings = 0;
        int freeMB = -1;
        CheckDiskSpace([&](int mb) {
            ++warnings;
            freeMB = mb;
        });
        EXPECT_EQ(warnings, c.warned ? 1 : 0) << c.freeSpaceSetting;
        if (c.warned) {
            EXPECT_GT(freeMB, 0);
        }
    }
    EXPECT_TRUE(log.contains("the diskspace is not enough"));

    // A drive whose free space cannot be read is a failure, not a figure.
    SaveLocalDataPath((data / "gone" / "away").string());
    int mb = 0;
    EXPECT_EQ(IsDiskFreeAbove((data / "gone" / "away").string(), 1 << 30, &mb), -1);
    CheckDiskSpace([](int) { ADD_FAILURE() << "no warning without a figure"; });
    EXPECT_TRUE(log.contains("the free space of " + (data / "gone" / "away").string() + " cannot be read"))
        << log.text();
}

TEST(DiskGuard, StopsARecordingWhoseVideoNoLongerFits) {
    lumo::test::ProgramFolder program;
    lumo::test::LogCapture log;
    SetDataRootPath((lumo::test::TestRoot() / "lessons").string());
    bool recording = true;
    std::int64_t paused = 0;
    int stops = 0;
    int reminders = 0;
    DiskGuard guard({[&] { return recording; }, [] { return std::int64_t{1000}; }, [&] { return paused; },
                     [&] { ++stops; }, [&] { ++reminders; }});
    const std::int64_t period = DiskGuard::kPeriodMs;

    // Without a video yet the check waits for it, every pass.
    guard.Check(1000 + period + 1);
    std::ofstream(GetCourseVideoPath()) << "moov";
    guard.Check(1000 + period + 2);
    EXPECT_EQ(stops, 0) << "a small video fits";
    // A video of 8 TiB does not; the check comes again a period later,
    // the time paused not counted.
    fs::resize_file(GetCourseVideoPath(), 8ULL << 40);
    guard.Check(1000 + 2 * period);
    EXPECT_EQ(stops, 0);
    paused = 5000;
    guard.Check(1000 + 2 * period + 4000);
    EXPECT_EQ(stops, 0);
    guard.Check(1000 + 2 * period + 5003);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(reminders, 1);
    EXPECT_TRUE(log.contains("the recording stops")) << log.text();
    recording = false;
    guard.Check(1000 + 10 * period);
    EXPECT_EQ(stops, 1);
}

}  // namespace

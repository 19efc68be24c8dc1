// The clean-up of old lessons on real folders with their times set back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/paths/LocalDataCleanup.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LocalDataCleanupTest : public testing::Test {
protected:
    LocalDataCleanupTest() : root(lumo::test::TestRoot() / "lessons") {
        fs::create_directories(root);
        fs::create_directories(fs::path(LocalDataFilePath()).parent_path());
        SaveLocalDataPath(root.string());
    }

    void KeepDays(int days) const {
        program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"DataKeepDays":)" + std::to_string(days) + "}}");
    }
    // A folder (or a file) under the root, last changed that long ago.
    void Make(const std::string& name, std::chrono::hours age, bool folder = true) const {
        const fs::path path = root / name;
        if (folder) {
            fs::create_directories(path / "video");
            std::ofstream(path / "video" / "a.mp4") << "x";
        } else {
            std::ofstream(path) << "x";
        }
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }
    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.insert(entry.path().filename().string());
        return names;
    }
    void Run(const std::function<bool(const std::string&)>& enoughRoom = [](const std::string&) { return true; }) {
        const std::atomic<bool> stop{false};
        FreeLocalData(enoughRoom, stop);
    }

    lumo::test::ProgramFolder program;
    fs::path root;
};

TEST_F(LocalDataCleanupTest, OnlyCourseFoldersOlderThanTheKeepDaysGo) {
    KeepDays(7);
    Make("20261201080000", 8 * 24h);
    Make("20261203080000", 6 * 24h);
    Make("20261101080000", -48h);  // a clock that was ahead
    Make("notacourse", 30 * 24h);
    Make("20261001080000.mp4", 30 * 24h, false);
    lumo::test::LogCapture log;
    Run();
    EXPECT_EQ(Left(), (std::set<std::string>{"20261203080000", "20261101080000", "notacourse", "20261001080000.mp4"}));
    EXPECT_TRUE(log.contains("FREELOCALDATA|begin"));
    EXPECT_TRUE(log.contains("FREELOCALDATA|delete file:" + (root / "20261201080000").string())) << log.text();
}

TEST_F(LocalDataCleanupTest, NoKeepDaysDeletesNothing) {
    for (const int days : {0, -3}) {
        KeepDays(days);
        Make("20261201080000", 30 * 24h);
        Run();
        EXPECT_EQ(Left(), std::set<std::string>{"20261201080000"}) << days;
    }
}

// Short of room, the limit comes down a day at a time to one day: the
// current course folder and a folder of today stay whatever the room.
TEST_F(LocalDataCleanupTest, ShortOfRoomYoungerFoldersGoDownToOneDay) {
    KeepDays(7);
    SetDataRootPath(root.string());
    const fs::path current = GetCourseDir();
    fs::last_write_time(current, fs::file_time_type::clock::now() - 20 * 24h);
    Make("20261201080000", 8 * 24h);
    Make("20261205080000", 3 * 24h);
    Make("20261207080000", 12h);
    int asked = 0;
    Run([&](const std::string& asking) {
        EXPECT_EQ(asking, root.string());
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 7);
    EXPECT_EQ(Left(), (std::set<std::string>{current.filename().string(), "20261207080000"}));

    // With room after the first pass, the younger folders stay.
    Make("20261201080000", 8 * 24h);
    Make("20261205080000", 3 * 24h);
    asked = 0;
    Run([&](const std::string&) {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Left(), (std::set<std::string>{current.filename().string(), "20261205080000", "20261207080000"}));
}

TEST_F(LocalDataCleanupTest, AMissingRootIsPassedOverQuietly) {
    KeepDays(7);
    SaveLocalDataPath((lumo::test::TestRoot() / "gone").string());
    Make("20261201080000", 8 * 24h);
    lumo::test::LogCapture log;
    Run();
    EXPECT_EQ(Left(), std::set<std::string>{});
    EXPECT_EQ(log.text().find("Exception"), std::string::npos) << log.text();
}

// The daily schedule runs at once when today's time has passed, and the
// running thread is joined by Stop.
TEST_F(LocalDataCleanupTest, APassedTimeOfDayRunsAtOnce) {
    KeepDays(7);
    Make("20261201080000", 8 * 24h);
    LocalDataCleanup cleanup;
    cleanup.ScheduleDailyTask(0, 0, 0);
    for (int i = 0; i < 500 && !Left().empty(); ++i) std::this_thread::sleep_for(10ms);
    cleanup.Stop();
    EXPECT_EQ(Left(), std::set<std::string>{});
}

}  // namespace

// The daily clean-up of old lessons in the running service: its time of
// day (00:00:00 by default) has passed at start, so it runs at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/peers/ServiceProgram.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The folders left in a data root after the service's first clean-up.
void ExpectCleanup(int keepDays, std::set<std::string> expected) {
    lumo::test::ServiceProgram program;
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"DataKeepDays":)" + std::to_string(keepDays) + "}}");
    const fs::path root = program.folder() / "lessons";
    fs::create_directories(program.file("lumodata"));
    std::ofstream(program.file("lumodata/local.dat"), std::ios::binary) << root.string() << "\r\n";
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [name, age] : {std::pair{"20261201080000", 8 * 24h}, std::pair{"20261203080000", 6 * 24h},
                                    std::pair{"notacourse", 30 * 24h}}) {
        fs::create_directories(root / name);
        fs::last_write_time(root / name, now - age);
    }
    std::ofstream(root / "20261101080000") << "a file";
    fs::last_write_time(root / "20261101080000", now - 30 * 24h);

    auto service = program.start();
    ASSERT_TRUE(program.waitLog("FREELOCALDATA|begin")) << program.log();
    if (expected.count("20261201080000") == 0) {
        ASSERT_TRUE(program.waitLog("FREELOCALDATA|delete file:" + (root / "20261201080000").string()))
            << program.log();
    }
    ASSERT_TRUE(program.waitRunning()) << program.log();
    EXPECT_EQ(service->stop(SIGTERM, 20000), 0);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(root)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, expected);
}

TEST(DailyCleanup, CourseFoldersOlderThanTheKeepDaysGo) {
    ExpectCleanup(7, {"20261203080000", "notacourse", "20261101080000"});
}

TEST(DailyCleanup, NoKeepDaysDeleteNothing) {
    ExpectCleanup(0, {"20261201080000", "20261203080000", "notacourse", "20261101080000"});
}

}  // namespace

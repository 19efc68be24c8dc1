// The level bar's numbers over the real shared memory: the width each
// reading aims at and the ten steps that reach it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SharedMemory.h"
#include "service/floatbar/LevelBar.h"
#include "tests/support/TestFolders.h"

namespace {

void WriteLevel(const std::string& text) {
    auto memory = platform::SharedMemory::open(LevelMemory::kName);
    ASSERT_TRUE(memory);
    std::memcpy(memory->data(), text.c_str(), text.size() + 1);
}

// The widths of ten animation ticks after one reading.
std::vector<int> TenTicks(LevelBar& bar) {
    std::vector<int> widths;
    for (int i = 0; i < 10; ++i) widths.push_back(bar.Animate().value_or(-1));
    return widths;
}

TEST(LevelBarTest, EachReadingIsReachedInTenSteps) {
    LevelBar bar(1, 40);
    bar.Open(lumo::test::TestRoot());
    bar.SetActive(true);
    struct Case {
        const char* level;
        int width;
    } cases[] = {{"0", 0}, {"2", 0}, {"3", 21}, {"57", 40}, {"10", 24}, {"", 0}, {"x7", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        WriteLevel(c.level);
        ASSERT_TRUE(bar.Read());
        const std::vector<int> widths = TenTicks(bar);
        // Never past the target on the way, and there at the tenth tick.
        EXPECT_EQ(widths.back(), c.width);
        for (std::size_t i = 1; i < widths.size(); ++i) {
            EXPECT_LE(std::abs(widths[i] - c.width), std::abs(widths[i - 1] - c.width)) << i;
        }
    }
}

TEST(LevelBarTest, ADropStopsAtItsTargetAndTheNextRiseStartsFromThere) {
    LevelBar bar(1, 40);
    bar.Open(lumo::test::TestRoot());
    bar.SetActive(true);
    WriteLevel("3");
    ASSERT_TRUE(bar.Read());
    ASSERT_EQ(TenTicks(bar).back(), 21);
    // 21 to 0 in steps of 3 is there at the seventh tick; the reading after
    // this one is late, so the ticks go on.
    WriteLevel("0");
    ASSERT_TRUE(bar.Read());
    for (int i = 0; i < 15; ++i) EXPECT_GE(bar.Animate().value_or(-1), 0) << i;
    Json::Value dump;
    bar.Describe(dump);
    EXPECT_EQ(dump["levelWidth"].asInt(), 0);
    WriteLevel("3");
    ASSERT_TRUE(bar.Read());
    const std::vector<int> widths = TenTicks(bar);
    for (int width : widths) EXPECT_GE(width, 0);
    EXPECT_EQ(widths.front(), 3);
    EXPECT_EQ(widths.back(), 21);
}

TEST(LevelBarTest, AnInactiveBarMovesButShowsNothing) {
    LevelBar bar(1.6, 64);
    bar.Open(lumo::test::TestRoot());
    WriteLevel("100");
    ASSERT_TRUE(bar.Read());
    EXPECT_FALSE(bar.Animate());
    bar.SetActive(true);
    for (int i = 0; i < 9; ++i) bar.Animate();
    EXPECT_EQ(bar.Animate(), 64);  // the scale's maximum
    bar.Reset();
    Json::Value dump;
    bar.Describe(dump);
    EXPECT_EQ(dump["levelWidth"].asInt(), 0);
    EXPECT_EQ(dump["levelRaw"].asInt(), 0);
}

TEST(LevelBarTest, WithoutItsMemoryNothingIsRead) {
    LevelBar bar(1, 40);
    EXPECT_FALSE(bar.Read());
}

}  // namespace

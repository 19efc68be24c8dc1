// The toolbar's monitor table: its bound and which monitor holds a point or a window.
#include <gtest/gtest.h>

#include "platform/display/Monitors.h"
#include "service/floatbar/MonitorTable.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace {

TEST(MonitorTable, HoldsTenMonitorsAtMost) {
    std::vector<MonitorRect> many;
    for (int i = 0; i < 12; ++i) many.push_back({i * 100, 0, i * 100 + 100, 100});
    MonitorTable table;
    table.Assign(many, 11);
    EXPECT_EQ(table.Count(), 10);
    EXPECT_EQ(table.Primary(), 0) << "a primary beyond the table is not kept";
    EXPECT_EQ(table.At(10), MonitorRect{});
}

TEST(MonitorTable, PointsAndWindowsOnMonitors) {
    MonitorTable table;
    table.Assign({{0, 0, 960, 1080}, {960, 0, 1920, 1080}}, 1);
    EXPECT_EQ(table.Primary(), 1);
    struct Case {
        int x, y, index;
    } points[] = {{0, 0, 0}, {959, 1079, 0}, {960, 0, 1}, {1920, 0, 2}, {0, 1080, 2}, {-1, 5, 2}};
    for (const Case& c : points) EXPECT_EQ(table.IndexAt(c.x, c.y), c.index) << c.x << "," << c.y;
    EXPECT_EQ(table.IndexHolding({900, 10, 50, 60}), 0);
    EXPECT_EQ(table.IndexHolding({930, 10, 50, 60}), 2);
    EXPECT_EQ(table.IndexHoldingHorizontally({930, 10, 30, 60}), 2) << "the right edge must lie inside";
    EXPECT_EQ(table.IndexHoldingHorizontally({1870, -500, 40, 60}), 1);
}

// The toolbar refreshes its table every half second: the server is asked
// for the list once, and again only after it told of a change.
TEST(MonitorTable, ReadsXrandrsMonitorsAndItsPrimaryOnceAndAfterAChange) {
    lumo::test::XvfbDisplay display(1920, 1080);
    MonitorTable table;
    const unsigned long before = platform::MonitorListRequests();
    for (int i = 0; i < 50; ++i) table.Refresh();
    EXPECT_EQ(platform::MonitorListRequests() - before, 1u);
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.At(0), (MonitorRect{0, 0, 1920, 1080}));
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "none"}), 0);
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "*right", "960/254x1080/286+960+0", "none"}), 0);
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            table.Refresh();
            return table.Count() == 3;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(table.At(table.Primary()), (MonitorRect{960, 0, 1920, 1080}));
    ASSERT_EQ(display.run({"xrandr", "--delmonitor", "left"}), 0);
    EXPECT_TRUE(lumo::test::WaitUntil(
        [&] {
            table.Refresh();
            return table.Count() == 2;
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(table.At(table.Primary()), (MonitorRect{960, 0, 1920, 1080}));
}

}  // namespace

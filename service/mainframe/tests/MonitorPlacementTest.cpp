// Which monitor holds a picked area, and the area in the coordinates of a
// scaled monitor.
#include <gtest/gtest.h>

#include "service/mainframe/MonitorPlacement.h"

namespace {

TEST(MonitorPlacement, AnAreaOnAScaledMonitorIsDividedAroundItsEdge) {
    // Logical 1920 x 1080 at (1920, 0), physically 2880 x 1620: 150 %.
    const MonitorMode scaled{{1920, 0, 3840, 1080}, 1920, 0, 2880, 1620};
    // Logical 1600 wide, physically 2008: 1.255 cut to 1.25.
    const MonitorMode odd{{0, 0, 1600, 900}, 0, 0, 2008, 1130};
    const MonitorMode plain{{0, 0, 1920, 1080}, 0, 0, 1920, 1080};
    struct Case {
        MonitorMode monitor;
        MonitorRect area, converted;
        double scale;
    } const cases[] = {
        {scaled, {2070, 300, 2670, 900}, {2020, 200, 2420, 600}, 1.5},
        {odd, {100, 100, 600, 350}, {80, 80, 480, 280}, 1.25},
        {plain, {10, 20, 30, 40}, {10, 20, 30, 40}, 1.0},
        {plain, {1900, 0, 1930, 10}, {1900, 0, 1930, 10}, 0.0},  // not on it: unchanged
    };
    for (const Case& c : cases) {
        MonitorRect rect = c.area;
        double scale = 0.0;
        EXPECT_TRUE(ConvertRectOnMonitor(c.monitor, rect, scale));
        EXPECT_EQ(rect, c.converted) << c.area.left;
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.area.left;
    }
}

TEST(MonitorPlacement, TheMonitorThatHoldsTheAreaIsRecorded) {
    const std::vector<MonitorMode> monitors{{{0, 0, 1920, 1080}, 0, 0, 1920, 1080},
                                            {{1920, 0, 3200, 720}, 1920, 0, 1280, 720}};
    struct Case {
        MonitorRect area;
        int before, after;
    } const cases[] = {
        {{2000, 100, 2500, 600}, 1, 2},
        {{100, 100, 500, 500}, 2, 1},
        {{1800, 100, 2100, 500}, 2, 2},  // spans both: unchanged
        {{-50, 0, 10, 10}, 1, 1},        // on none: unchanged
    };
    for (const Case& c : cases) {
        CurrentScreenNumber = c.before;
        EXPECT_EQ(ConvertRectToMonitor(c.area, monitors), c.area);
        EXPECT_EQ(CurrentScreenNumber, c.after) << c.area.left;
    }
    CurrentScreenNumber = 0;
}

}  // namespace

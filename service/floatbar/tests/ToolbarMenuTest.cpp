// Where the context menu opens beside the cursor, and how often.
#include <gtest/gtest.h>

#include "service/floatbar/ToolbarMenu.h"

namespace {

using platform::ui::MenuWnd;

TEST(ToolbarMenuTest, StaysOnTheMonitor) {
    const MonitorRect monitor{0, 0, 1920, 1080};
    struct Case {
        int x;
        int y;
        int alignment;
        int placedY;
    } cases[] = {
        {100, 500, MenuWnd::kLeft | MenuWnd::kTop, 500},                       // room everywhere
        {1800, 500, MenuWnd::kRight, 500},                                     // near the right edge
        {100, 1000, MenuWnd::kLeft | MenuWnd::kTop | MenuWnd::kBottom, 1000},  // near the bottom
        {1800, 1000, MenuWnd::kRight | MenuWnd::kBottom, 1000},                // near both
    };
    for (const Case& c : cases) {
        int y = c.y;
        EXPECT_EQ(ToolbarMenu::Alignment(c.x, y, monitor, 520), c.alignment) << c.x << "," << c.y;
        EXPECT_EQ(y, c.placedY);
    }
    // A monitor lower than twice the menu: the menu moves up to fit.
    int y = 500;
    EXPECT_EQ(ToolbarMenu::Alignment(100, y, MonitorRect{0, 0, 1920, 700}, 520), MenuWnd::kLeft | MenuWnd::kTop);
    EXPECT_EQ(y, 180);
}

TEST(ToolbarMenuTest, OneMenuASecond) {
    ToolbarMenu menu(96);
    menu.Restart(10'000);
    EXPECT_FALSE(menu.Due(10'999));
    EXPECT_TRUE(menu.Due(11'000));
    EXPECT_FALSE(menu.Due(11'500));
    EXPECT_TRUE(menu.Due(12'000));
    EXPECT_EQ(menu.Height(true, {520, 780, 1140, 1440, 1700}), 200);
    EXPECT_EQ(ToolbarMenu(192).Height(false, {520, 780, 1140, 1440, 1700}), 1140);
}

}  // namespace

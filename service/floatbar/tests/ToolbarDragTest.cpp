// The pointer over the toolbar: screen points from client points, and a
// click told from a drag.
#include <gtest/gtest.h>

#include "service/floatbar/ToolbarDrag.h"

namespace {

const platform::Rect kPlace{900, 500, 50, 60};

TEST(ToolbarDragTest, FollowsThePointerFromWhereItWasGrabbed) {
    ToolbarDrag drag;
    drag.Press(kPlace, platform::MakePointParam(25, 30));
    EXPECT_TRUE(drag.ButtonDown());
    EXPECT_EQ(drag.CursorX(), 925);
    EXPECT_EQ(drag.CursorY(), 530);
    drag.Track(kPlace, platform::MakePointParam(20, -70));
    EXPECT_TRUE(drag.MovedVertically());
    EXPECT_EQ(drag.Left(), 895);
    EXPECT_EQ(drag.Top(), 400);
    drag.Release();
    EXPECT_FALSE(drag.ButtonDown());
}

TEST(ToolbarDragTest, AClickMovesAPixelAtMost) {
    struct Case {
        int dx;
        int dy;
        bool click;
        bool vertical;
    } cases[] = {{0, 0, true, false}, {1, -1, true, true}, {2, 0, false, false}, {0, -2, false, true}};
    for (const Case& c : cases) {
        ToolbarDrag drag;
        drag.Press(kPlace, platform::MakePointParam(10, 10));
        drag.Track(kPlace, platform::MakePointParam(10 + c.dx, 10 + c.dy));
        EXPECT_EQ(drag.IsClick(), c.click) << c.dx << "," << c.dy;
        EXPECT_EQ(drag.MovedVertically(), c.vertical) << c.dx << "," << c.dy;
    }
}

}  // namespace

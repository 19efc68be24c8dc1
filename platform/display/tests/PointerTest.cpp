// The mouse pointer of a private X server, moved with xdotool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/display/Pointer.h"
#include "tests/support/XvfbDisplay.h"

TEST(Pointer, FollowsThePointerOfTheDisplay) {
    lumo::test::XvfbDisplay display(1280, 720);
    const struct { int x, y; } points[] = {{0, 0}, {1279, 719}, {300, 40}};
    for (const auto& p : points) {
        ASSERT_EQ(display.run({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y)}), 0);
        const auto at = platform::QueryPointer();
        ASSERT_TRUE(at);
        EXPECT_EQ(at->x, p.x);
        EXPECT_EQ(at->y, p.y);
    }
}

TEST(Pointer, NothingWithoutADisplay) {
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    setenv("DISPLAY", ":4711", 1);
    EXPECT_FALSE(platform::QueryPointer());
    if (before) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

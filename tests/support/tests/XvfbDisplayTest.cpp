#include "tests/support/XvfbDisplay.h"

// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <cstdlib>

namespace {

// Draws one pixel on the root window and reads it back.
unsigned long DrawAndReadPixel(const std::string& display, int x, int y, unsigned long colour) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (dpy == nullptr) {
        ADD_FAILURE() << "cannot open " << display;
        return 0;
    }
    const Window root = DefaultRootWindow(dpy);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    XSetForeground(dpy, gc, colour);
    XDrawPoint(dpy, root, gc, x, y);
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) : 0;
    if (image != nullptr) XDestroyImage(image);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return pixel;
}

TEST(XvfbDisplay, DrawsReadsBackAndResizes) {
    lumo::test::XvfbDisplay display(640, 480);
    EXPECT_STREQ(std::getenv("DISPLAY"), display.name().c_str());
    EXPECT_EQ(DrawAndReadPixel(display.name(), 10, 20, 0xFF0000), 0xFF0000u);

    // A second display beside the first never shares its number.
    lumo::test::XvfbDisplay other(320, 200);
    EXPECT_NE(other.name(), display.name());

    // fill() and run() reach their own display, wherever DISPLAY points now.
    display.fill(0, 0, 100, 100, 0x0000FF);
    EXPECT_EQ(DrawAndReadPixel(display.name(), 50, 50, 0x0000FF), 0x0000FFu);
    EXPECT_EQ(display.run({"sh", "-c", "test \"$DISPLAY\" = " + display.name()}), 0);
    EXPECT_EQ(display.run({"xrandr", "--setmonitor", "L", "320/85x480/127+0+0", "none"}), 0);
    EXPECT_EQ(display.run({"sh", "-c", "exit 3"}), 3);

    display.resize(1024, 768);
    Display* dpy = XOpenDisplay(display.name().c_str());
    ASSERT_NE(dpy, nullptr);
    EXPECT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), 1024);
    EXPECT_EQ(DisplayHeight(dpy, DefaultScreen(dpy)), 768);
    XCloseDisplay(dpy);
    EXPECT_EQ(DrawAndReadPixel(display.name(), 1000, 700, 0x00FF00), 0x00FF00u);
    display.fill(1000, 700, 10, 10, 0xFF00FF);  // a new connection to the new server
    EXPECT_EQ(DrawAndReadPixel(display.name(), 1005, 705, 0xFF00FF), 0xFF00FFu);
}

}  // namespace

// The picker as a host loads it: libZonique.so's InitCaptureDlg in a small host
// program, its overlay on a private Xvfb with two monitors, driven with xdotool.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "controls/tests/PickerDriver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

// Xlib's macros (None, Bool) after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using zonique::test::PickerDriver;
using zonique::test::RectOf;
using Rect = std::array<int, 4>;

// Two monitors side by side, 1280 x 800 each; the left one is the primary.
class ZoniquePickerTest : public ::testing::Test {
protected:
    ZoniquePickerTest() : display(2560, 800), driver(display) {
        display.fill(0, 0, 2560, 800, 0x204060);
        display.fill(200, 100, 800, 500, 0xC08040);
        // M1 takes the screen's output, so the whole-screen monitor goes.
        EXPECT_EQ(0, display.run({"xrandr", "--setmonitor", "M1", "1280/300x800/190+0+0", "screen"}));
        EXPECT_EQ(0, display.run({"xrandr", "--setmonitor", "M2", "1280/300x800/190+1280+0", "none"}));
    }
    ~ZoniquePickerTest() override {
        if (host && !host->wait(0)) {
            // A failed case leaves the picker open: Esc ends it.
            driver.key("Escape");
        }
    }

    // Starts a pick; the overlay is shown when it returns.
    void startPick() {
        lumo::test::ChildProcess::Options options;
        options.pipeStdout = true;
        host = std::make_unique<lumo::test::ChildProcess>(
            std::vector<std::string>{(lumo::test::BinDir().parent_path() / "tests" / "zonique_pick_host").string(),
                                     (lumo::test::BinDir() / "libZonique.so").string()},
            options);
        ASSERT_TRUE(driver.waitShown()) << "no overlay";
    }

    // What InitCaptureDlg returned.
    Rect picked() {
        const std::string line = host->readLine(10000);
        EXPECT_FALSE(line.empty()) << "the picker did not end";
        std::istringstream in(line);
        Rect r{};
        in >> r[0] >> r[1] >> r[2] >> r[3];
        EXPECT_EQ(0, host->wait(10000).value_or(-1));
        return r;
    }

    bool selected(const Rect& expected) {
        return driver.waitFor([&](const Json::Value& s) {
            const std::vector<int> r = RectOf(s["selection"]);
            return s["state"].asInt() == 2 && Rect{r[0], r[1], r[2], r[3]} == expected;
        });
    }

    lumo::test::XvfbDisplay display;
    PickerDriver driver;
    std::unique_ptr<lumo::test::ChildProcess> host;
};

struct DragCase {
    const char* name;
    Rect drag;       // press and release points
    Rect selection;  // after the first move that follows
};

TEST_F(ZoniquePickerTest, DragsStayInTheirMonitorAndGrowToTheMinimumSize) {
    const DragCase cases[] = {
        {"inside monitor 1", {300, 200, 900, 700}, {300, 200, 900, 700}},
        {"right to left", {900, 700, 300, 200}, {300, 200, 900, 700}},
        // Clamped at x 1280; 280 wide then grows to 300 leftwards at the edge.
        {"across the monitor edge", {1000, 300, 1500, 500}, {980, 300, 1280, 500}},
        {"50 x 50 grows", {100, 100, 150, 150}, {100, 100, 400, 300}},
        {"50 x 50 at the bottom right", {1200, 700, 1250, 750}, {950, 550, 1250, 750}},
        {"on monitor 2", {1300, 50, 1350, 60}, {1300, 50, 1600, 250}},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        startPick();
        driver.drag(c.drag[0], c.drag[1], c.drag[2], c.drag[3]);
        ASSERT_TRUE(driver.waitFor([](const Json::Value& s) { return s["state"].asInt() == 2; }));
        // The minimum size applies at the first move after the release.
        driver.xdotool({"mousemove", "640", "790"});
        EXPECT_TRUE(selected(c.selection)) << driver.state().toStyledString();
        driver.clickBar("start");
        EXPECT_EQ(c.selection, picked());
    }
}

struct EndingCase {
    const char* name;
    std::function<void(PickerDriver&)> act;
    Rect result;
};

TEST_F(ZoniquePickerTest, EndsAsTheUserOrTheServiceSays) {
    const EndingCase cases[] = {
        {"Esc with nothing selected", [](PickerDriver& d) { d.key("Escape"); }, {-10, -10, -10, -10}},
        {"right click with nothing selected", [](PickerDriver& d) { d.click(640, 400, 3); }, {-10, -10, -10, -10}},
        {"cancel",
         [](PickerDriver& d) {
             d.drag(300, 200, 900, 700);
             d.clickBar("cancel");
         },
         {0, 0, 0, 0}},
        {"Esc with a selection",
         [](PickerDriver& d) {
             d.drag(300, 200, 900, 700);
             ASSERT_TRUE(d.waitFor([](const Json::Value& s) { return s["state"].asInt() == 2; }));
             d.key("Escape");
         },
         {-10, -10, -10, -10}},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        startPick();
        c.act(driver);
        EXPECT_EQ(c.result, picked());
    }
}

TEST_F(ZoniquePickerTest, RightClickDropsTheSelectionAndPickingGoesOn) {
    startPick();
    driver.drag(300, 200, 900, 700);
    ASSERT_TRUE(selected({300, 200, 900, 700}));
    driver.click(640, 400, 3);
    EXPECT_TRUE(driver.waitFor([](const Json::Value& s) {
        return s["state"].asInt() == 0 && RectOf(s["selection"]) == std::vector<int>{-10, -10, -10, -10} &&
               !s["bar"].asBool();
    }));
    driver.drag(100, 100, 700, 500);
    driver.clickBar("start");
    EXPECT_EQ((Rect{100, 100, 700, 500}), picked());
}

TEST_F(ZoniquePickerTest, StartrecordIsRefusedBeforeASelectionAndEndsThePickAfterOne) {
    startPick();
    const auto lwin = [] {
        int code = -1;
        std::string out = lumo::test::CommandOutput(
            {(lumo::test::BinDir() / "lwin").string(), "copydata", "Framix", "startrecord"}, &code, 20000);
        EXPECT_EQ(0, code) << out;
        return out;
    };
    EXPECT_EQ("-1\n", lwin());
    driver.drag(300, 200, 900, 700);
    ASSERT_TRUE(selected({300, 200, 900, 700}));
    EXPECT_EQ("1\n", lwin());
    EXPECT_EQ((Rect{300, 200, 900, 700}), picked());
}

// Reads the screen as the user sees it, the overlay on top.
std::array<int, 3> ScreenPixel(Display* x, int px, int py) {
    XImage* image = XGetImage(x, DefaultRootWindow(x), px, py, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

TEST_F(ZoniquePickerTest, TheSelectionShowsTheScreenAndTheRestIsHalfAsBright) {
    startPick();
    driver.drag(300, 200, 900, 700);
    ASSERT_TRUE(selected({300, 200, 900, 700}));
    driver.xdotool({"mousemove", "640", "790"});
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(nullptr, x);
    struct Sample {
        int x, y;
        bool inside;
        std::array<int, 3> screen;
    };
    const Sample samples[] = {
        {400, 300, true, {0xC0, 0x80, 0x40}},   {850, 650, true, {0x20, 0x40, 0x60}},
        {250, 150, false, {0xC0, 0x80, 0x40}},  {1100, 150, false, {0x20, 0x40, 0x60}},
        {2000, 400, false, {0x20, 0x40, 0x60}},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        const std::array<int, 3> seen = ScreenPixel(x, s.x, s.y);
        for (int c = 0; c < 3; ++c) {
            const int expected = s.inside ? s.screen[c] : s.screen[c] / 2;
            EXPECT_NEAR(expected, seen[c], 1) << "channel " << c;
        }
    }
    XCloseDisplay(x);
}

TEST_F(ZoniquePickerTest, AMonitorTakenAwayHidesTheOverlayAndItReturnsWithTheNewMonitors) {
    startPick();
    driver.drag(300, 200, 900, 700);
    ASSERT_TRUE(selected({300, 200, 900, 700}));
    display.run({"xrandr", "--delmonitor", "M2"});
    EXPECT_TRUE(driver.waitFor([](const Json::Value& s) { return !s["overlay"].asBool(); }, 5000));
    EXPECT_TRUE(driver.waitFor(
        [](const Json::Value& s) {
            return s["overlay"].asBool() && s["state"].asInt() == 0 && s["monitors"].size() == 1u;
        },
        5000));
    driver.drag(100, 100, 700, 500);
    ASSERT_TRUE(selected({100, 100, 700, 500}));
    driver.clickBar("start");
    EXPECT_EQ((Rect{100, 100, 700, 500}), picked());
}

TEST_F(ZoniquePickerTest, AClickOnALitWindowSelectsItAndAClickOnNothingSelectsNothing) {
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(nullptr, x);
    const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 100, 150, 400, 300, 0, 0, 0x00FF00);
    XMapWindow(x, window);
    XSync(x, False);
    startPick();
    driver.xdotool({"mousemove", "2000", "400"});
    driver.xdotool({"mousemove", "300", "300"});
    ASSERT_TRUE(driver.waitFor([](const Json::Value& s) {
        return RectOf(s["hover"]) == std::vector<int>{100, 150, 500, 450};
    })) << driver.state().toStyledString();
    driver.xdotool({"click", "1"});
    EXPECT_TRUE(selected({100, 150, 500, 450}));
    driver.clickBar("start");
    EXPECT_EQ((Rect{100, 150, 500, 450}), picked());

    startPick();
    driver.xdotool({"mousemove", "2000", "400"});
    ASSERT_TRUE(driver.waitFor([](const Json::Value& s) {
        return RectOf(s["hover"]) == std::vector<int>{0, 0, 0, 0};
    }));
    driver.xdotool({"click", "1"});
    EXPECT_TRUE(
        driver.waitFor([](const Json::Value& s) { return s["state"].asInt() == 1 && s["unsettled"].asBool(); }));
    driver.key("Escape");
    EXPECT_EQ((Rect{-10, -10, -10, -10}), picked());
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

struct ChangeCase {
    const char* name;
    Rect drag;  // the selection
    std::function<void(PickerDriver&)> change;
    Rect result;
};

TEST_F(ZoniquePickerTest, TheSelectionMovesAndResizesInsideItsMonitor) {
    const ChangeCase cases[] = {
        {"arrow keys",
         {300, 200, 900, 700},
         [](PickerDriver& d) {
             d.xdotool({"key", "Left", "Left", "Down"});
         },
         {298, 201, 898, 701}},
        {"an arrow at the limit changes nothing",
         {0, 0, 600, 500},
         [](PickerDriver& d) {
             d.xdotool({"key", "Left", "Up", "Right"});
         },
         {1, 0, 601, 500}},
        {"moved against the edge keeps its size",
         {300, 200, 900, 700},
         [](PickerDriver& d) { d.drag(600, 450, 1600, 450); },
         {680, 200, 1280, 700}},
        {"an edge dragged against the monitor's stops there",
         {300, 200, 900, 700},
         [](PickerDriver& d) { d.drag(905, 450, 1500, 450); },
         {300, 200, 1280, 700}},
        {"a press beside it changes nothing",
         {300, 200, 900, 700},
         [](PickerDriver& d) { d.drag(1100, 100, 1200, 150); },
         {300, 200, 900, 700}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        startPick();
        driver.drag(c.drag[0], c.drag[1], c.drag[2], c.drag[3]);
        ASSERT_TRUE(selected(c.drag));
        c.change(driver);
        EXPECT_TRUE(selected(c.result)) << driver.state().toStyledString();
        driver.clickBar("start");
        EXPECT_EQ(c.result, picked());
    }
}

TEST_F(ZoniquePickerTest, ADragFromWhereNoMonitorIsStaysOnTheNearest) {
    // Monitor 2 is 600 high: below it no monitor covers the screen.
    ASSERT_EQ(0, display.run({"xrandr", "--delmonitor", "M2"}));
    ASSERT_EQ(0, display.run({"xrandr", "--setmonitor", "M2", "1280/300x600/140+1280+0", "none"}));
    startPick();
    driver.drag(1500, 700, 2000, 780);
    ASSERT_TRUE(driver.waitFor([](const Json::Value& s) { return s["state"].asInt() == 2; }));
    driver.xdotool({"mousemove", "640", "790"});
    EXPECT_TRUE(selected({1500, 400, 2000, 600})) << driver.state().toStyledString();
    driver.clickBar("start");
    EXPECT_EQ((Rect{1500, 400, 2000, 600}), picked());
}

}  // namespace

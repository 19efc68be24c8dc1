// The floating toolbar of the running service driven by the real pointer
// (XTest) under a private X server, and read back from the screen's pixels
// beside `lwin dump` and `lwin rect`: what a teacher's mouse does must do
// what `lwin click` does.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/tests/Toolbar.h"
#include "tests/support/ScreenProbe.h"

using lumo::test::ControlOf;
using lumo::test::RunLwin;
using lumo::test::ScreenProbe;
using lumo::test::Toolbar;
using lumo::test::WaitUntil;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRoot = 0x00C000;  // the desktop under the windows

struct Box {
    int x, y, width, height;
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
};

Box BoxOf(const Json::Value& rect) {
    return {rect["x"].asInt(), rect["y"].asInt(), rect["width"].asInt(), rect["height"].asInt()};
}

// A control's rectangle on the screen: its client rectangle in the dump moved
// by the window's place.
Box ScreenBoxOf(const Json::Value& dump, const std::string& control, const Json::Value& window) {
    const Json::Value c = ControlOf(dump, control);
    return {window["x"].asInt() + c["x"].asInt(), window["y"].asInt() + c["y"].asInt(), c["width"].asInt(),
            c["height"].asInt()};
}

// How many pixels of a rectangle of the screen show the desktop.
int DesktopPixels(const ScreenProbe& screen, const Box& box) {
    int count = 0;
    for (const std::uint32_t p : screen.pixels(box.x, box.y, box.width, box.height)) count += p == kRoot;
    return count;
}

Box Inset(const Box& box, int by) { return {box.x + by, box.y + by, box.width - 2 * by, box.height - 2 * by}; }

// The pointer moved from one point to another in small steps, as a hand moves it.
void Glide(ScreenProbe& screen, int fromX, int fromY, int toX, int toY) {
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) {
        screen.moveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
        std::this_thread::sleep_for(10ms);
    }
}

// The toolbar of 96 dpi shown idle on a plain desktop, past the button-up
// that its making counts as.
struct Desk {
    Desk() {
        screen.setRootBackground(kRoot);
        toolbar.Show(1);
        std::this_thread::sleep_for(300ms);
    }
    Toolbar toolbar{96};
    ScreenProbe screen;
};

// The dump without what depends on the moment (the animation's tick counts).
// The toolbar's first round of its tip timer has run: it sets the ball's
// tool tip and the upload value, so both dumps are taken after it.
bool TipTimerRan(const Json::Value& dump) { return dump["floatbar"]["uploadValue"].asInt() == 100; }

Json::Value Steady(Json::Value dump) {
    dump["floatbar"].removeMember("animationTicks");
    return dump;
}

}  // namespace

// The pointer rests on the ball in both runs, so that the same control is hot.
TEST(ToolbarPointer, ARealClickOnTheBallUnfoldsThePanelAsLwinClickDoes) {
    Json::Value expected;
    {
        Desk desk;
        const Box ball = BoxOf(desk.toolbar.Rect());
        desk.screen.moveTo(ball.centerX(), ball.centerY());
        desk.toolbar.OpenPanel();
        expected = Steady(desk.toolbar.WaitDump(TipTimerRan));
    }
    Desk desk;
    const Box ball = BoxOf(desk.toolbar.Rect());
    const Box above{ball.x, ball.y - 200, ball.width, 200};
    ASSERT_EQ(DesktopPixels(desk.screen, above), above.width * above.height) << "no panel before the click";
    desk.screen.moveTo(ball.centerX(), ball.centerY());
    desk.screen.click(1);
    const Json::Value dump = Steady(desk.toolbar.WaitDump([](const Json::Value& d) {
        return !d["floatbar"]["animating"].asBool() && d["floatbar"]["animationTicks"].size() > 0 && TipTimerRan(d);
    }));
    EXPECT_EQ(dump, expected);

    const Json::Value place = desk.toolbar.Rect();
    const Box panel = BoxOf(place);
    ASSERT_GT(panel.height, ball.height);
    EXPECT_EQ(panel.y + panel.height, ball.y + ball.height) << "it unfolds upwards";
    // Above the panel lies an empty strip that shows the desktop.
    const Box background = Inset(ScreenBoxOf(desk.toolbar.Dump(), "processbk", place), 6);
    ASSERT_GT(background.height, ball.height);
    EXPECT_TRUE(WaitUntil([&] { return DesktopPixels(desk.screen, background) == 0; }, 10s))
        << "the panel covers its place";
    EXPECT_EQ(desk.screen.pixel(panel.x - 2, panel.centerY()), kRoot) << "and nothing beside it";
}

TEST(ToolbarPointer, HoveringAPanelButtonShowsItsHotImage) {
    Desk desk;
    const Box ball = BoxOf(desk.toolbar.Rect());
    desk.screen.moveTo(ball.centerX(), ball.centerY());
    desk.screen.click(1);
    const Json::Value dump = desk.toolbar.WaitDump([](const Json::Value& d) {
        return !d["floatbar"]["animating"].asBool() && ControlOf(d, "record_start")["shown"].asBool();
    });
    const Json::Value button = ControlOf(dump, "record_start");
    ASSERT_NE(button["attributes"]["hotimage"].asString(), button["attributes"]["normalimage"].asString());
    const Box place = ScreenBoxOf(dump, "record_start", desk.toolbar.Rect());
    std::this_thread::sleep_for(200ms);  // the last paint of the unfolding is on the screen
    const std::vector<std::uint32_t> normal = desk.screen.pixels(place.x, place.y, place.width, place.height);

    desk.screen.moveTo(place.centerX(), place.centerY());
    EXPECT_TRUE(WaitUntil([&] { return ControlOf(desk.toolbar.Dump(), "record_start")["hot"].asBool(); }, 10s));
    std::vector<std::uint32_t> hot;
    EXPECT_TRUE(WaitUntil(
        [&] { return (hot = desk.screen.pixels(place.x, place.y, place.width, place.height)) != normal; }, 10s))
        << "the hot image is seen";
    EXPECT_EQ(DesktopPixels(desk.screen, Inset(place, 4)), 0);

    desk.screen.moveTo(ball.centerX(), ball.centerY());
    EXPECT_TRUE(
        WaitUntil([&] { return desk.screen.pixels(place.x, place.y, place.width, place.height) == normal; }, 10s))
        << "and the normal one again when the pointer leaves the button";
}

// The toolbar stays at the right edge of its monitor whatever way the hand
// goes, follows the pointer up and down, stays whole on its monitor, and
// reports its place; a drag clicks nothing.
TEST(ToolbarPointer, APointerDragMovesTheToolbarAlongTheRightEdge) {
    Desk desk;
    const Box before = BoxOf(desk.toolbar.Rect());
    const std::vector<std::uint32_t> ballPixels = desk.screen.pixels(before.x, before.y, before.width, before.height);
    ASSERT_EQ(DesktopPixels(desk.screen, Inset(before, 6)), 0) << "the ball is seen";

    desk.screen.moveTo(before.centerX(), before.centerY());
    desk.screen.button(1, true);
    Glide(desk.screen, before.centerX(), before.centerY(), before.centerX() - 300, before.centerY() - 200);
    desk.screen.button(1, false);
    const Json::Value move = desk.toolbar.Next("move");
    ASSERT_FALSE(move.isNull()) << "the new place is reported";
    Box after = BoxOf(desk.toolbar.Rect());
    EXPECT_EQ(after.x, 1920 - before.width) << "docked at the right edge";
    EXPECT_EQ(after.y, before.y - 200);
    EXPECT_EQ(after.height, before.height) << "not unfolded";
    EXPECT_EQ(move["data"]["top"].asInt(), after.y);
    EXPECT_EQ(move["data"]["logoPosition"].asInt(), 0);
    EXPECT_TRUE(desk.toolbar.Next("clientcmd", 500).isNull()) << "a drag clicks nothing";
    EXPECT_TRUE(
        WaitUntil([&] { return desk.screen.pixels(after.x, after.y, after.width, after.height) == ballPixels; }, 10s))
        << "the ball is seen at its new place";
    EXPECT_EQ(DesktopPixels(desk.screen, {before.x, after.y + after.height, before.width, 200}), 200 * before.width)
        << "and no longer at the old one";

    // Towards the bottom of the monitor it stops on it, whole.
    std::this_thread::sleep_for(300ms);
    desk.screen.moveTo(after.centerX(), after.centerY());
    desk.screen.button(1, true);
    Glide(desk.screen, after.centerX(), after.centerY(), after.centerX(), 1075);
    desk.screen.button(1, false);
    ASSERT_FALSE(desk.toolbar.Next("move").isNull());
    after = BoxOf(desk.toolbar.Rect());
    EXPECT_EQ(after.x, 1920 - before.width);
    EXPECT_EQ(after.y, 1080 - before.height);
    EXPECT_TRUE(
        WaitUntil([&] { return desk.screen.pixels(after.x, after.y, after.width, after.height) == ballPixels; }, 10s));
}

// A right click on the ball opens the menu at the pointer, and a real click on
// an item does what `lwin click MenuWnd area` does.
TEST(ToolbarPointer, ARightClickOpensTheMenuAndARealClickChoosesAnItem) {
    Desk desk;
    desk.toolbar.Send("recharge", R"({"userId":"u-1","subject":"s","className":"c","phase":"p","userName":"T"})");
    desk.toolbar.WaitDump([](const Json::Value& d) { return d["floatbar"]["userId"].asString() == "u-1"; });
    std::this_thread::sleep_for(1000ms);  // a menu a second, counted from the toolbar's making
    const Box ball = BoxOf(desk.toolbar.Rect());
    desk.screen.moveTo(ball.centerX(), ball.centerY());
    desk.screen.click(3);
    Json::Value menu;
    ASSERT_TRUE(WaitUntil(
        [&] { return ControlOf(menu = desk.toolbar.DumpIfShown("MenuWnd"), "area")["shown"].asBool(); }, 30s));
    const Json::Value place = desk.toolbar.Rect("MenuWnd");
    const Box shown = BoxOf(place);
    EXPECT_TRUE(WaitUntil([&] { return DesktopPixels(desk.screen, Inset(shown, 4)) == 0; }, 10s))
        << "the menu is seen at its place";

    const Box item = ScreenBoxOf(menu, "area", place);
    EXPECT_FALSE(ControlOf(menu, "area")["text"].asString().empty());
    std::set<std::uint32_t> colours;
    for (const std::uint32_t p : desk.screen.pixels(item.x, item.y, item.width, item.height)) colours.insert(p);
    EXPECT_GT(colours.size(), 4u) << "the item's text is drawn (glyph edges blend many shades)";
    desk.screen.moveTo(item.centerX(), item.centerY());
    desk.screen.click(1);
    EXPECT_EQ(desk.toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_area");
    EXPECT_TRUE(WaitUntil([&] { return desk.toolbar.Dump()["floatbar"]["areaMode"].asInt() == 1; }, 10s));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunLwin({"rect", "MenuWnd"}).exitCode == 2;
        },
        10s))
        << "a choice closes the menu";
    EXPECT_TRUE(WaitUntil([&] { return DesktopPixels(desk.screen, Inset(shown, 4)) > 0; }, 10s))
        << "and it leaves the screen";
}

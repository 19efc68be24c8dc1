// Every window of the service as a teacher sees it: shown by its own owner
// under a private X server of each DPI, then read back from the screen's
// pixels beside `lwin dump` and `lwin rect`. At the window's place the
// screen shows its layout's background, each text its glyphs, and a hidden
// control what lies under it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/window/Messages.h"
#include "platform/window/PositionChange.h"
#include "platform/window/Window.h"
#include "service/tests/ServiceOnScreen.h"
#include "service/tests/Toolbar.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/WindowOnScreen.h"

using lumo::test::ControlOf;
using lumo::test::ScreenProbe;
using lumo::test::Toolbar;
using lumo::test::WaitUntil;
using lumo::test::WindowOnScreen;
using namespace std::chrono_literals;

namespace {

using lumo::test::kDesktop;
using lumo::test::kScreenHeight;

// A window of the service and how its owner is brought to show it.
struct Shown {
    const char* name;       // of the case
    const char* className;  // null: the toolbar of the DPI; "_Sub": its audio-source window
    void (*show)(Toolbar&);
    // Shows a window again that hides by itself after a while; null for
    // one that stays.
    void (*again)(Toolbar&);
    // The highest DPI of the case.
    int upToDpi = 192;
    // Its background too faint to be kept on a plain X server: its borders
    // are what is seen of it.
    bool seeThrough = false;
};

void Ball(Toolbar& t) { t.Show(1); }

void Panel(Toolbar& t) {
    t.Show(1);
    t.OpenPanel();
}

void AudioSource(Toolbar& t) {
    Panel(t);
    ASSERT_TRUE(t.Click("mixaudio"));
}

void LoggedIn(Toolbar& t) {
    t.Send("recharge", R"({"userId":"u-1","subject":"s","className":"c","phase":"p","userName":"T"})");
    t.WaitDump([](const Json::Value& d) { return d["floatbar"]["userId"].asString() == "u-1"; });
}

void GuideTip(Toolbar& t) { t.Send("guidTip", R"({"msg":"%E7%82%B9%E6%88%91%E5%BC%80%E5%A7%8B","x":300,"y":400})"); }

void EnvironmentCheck(Toolbar& t) { t.Send("encheck", "{}"); }

void UploadList(Toolbar& t) {
    LoggedIn(t);
    t.Send("showuploadlist", "{}");
}

void DiskSpace(Toolbar& t) { t.Post(1626, 812, 0, "DiskSpaceUIWnd"); }

// The toast beside the audio-source window after a source is chosen there;
// again while the panel is open, as it hides by itself.
void ToastAgain(Toolbar& t) {
    ASSERT_TRUE(WaitUntil([&] { return t.Click("mixaudio"); }, 10s));
    ASSERT_TRUE(WaitUntil([&] { return t.Click("AudioCapture", t.name + "_Sub"); }, 10s));
}

void Toast(Toolbar& t) {
    Panel(t);
    ToastAgain(t);
}

// A full-screen start: the countdown in the middle of the monitor, the
// strip of the hot keys at its top.
void Countdown(Toolbar& t) {
    t.Send("remixType", R"({"areaType":0})");
    t.Send("startConditionReady", "{}");
}

void Naming(Toolbar& t) { t.Post(3025, 0, 0, "RenameUIWnd"); }

// The confirmation box that a task's cancel button in the upload list asks.
void ConfirmationBox(Toolbar& t) {
    LoggedIn(t);
    t.Send("inituploadlist",
           R"({"userid":"u-1","nUploadSize":0,"nTotalSize":0,"taskinfo":[{"weikePath":"/l/a","weikeid":"id/l/a",)"
           R"("weikeName":"a","istextU":1,"isaudioU":1,"curvideo":4,"totalChunks":10,"textS":1000,"audioS":1000,)"
           R"("videoS":3221225472,"TaskState":1,"uploadSize":1610612736,"totalSize":3221227472}]})");
    t.Send("showuploadlist", "{}");
    ASSERT_TRUE(WaitUntil([&] { return t.Click("cancel", "TransListUIWnd"); }, 10s));
}

// The frame around the web-page client's caption window ("字幕"), which
// lives as long as the test's process.
void CaptionFrame(Toolbar& t) {
    static std::unique_ptr<lumo::test::ChildProcess> captions;
    lumo::test::ChildProcess::Options options;
    options.pipeStdout = true;
    captions = std::make_unique<lumo::test::ChildProcess>(
        std::vector<std::string>{(lumo::test::BinDir() / "window_peer").string(), "--title", "字幕", "--rect",
                                 "600,860,720,120"},
        options);
    ASSERT_EQ(captions->readLine(30000).rfind("ready ", 0), 0u);
    t.Send("showCaption", R"({"forceshow":1})");
}

// The real pointer's right click on the ball, a second after the toolbar's
// making (a menu a second).
void ToolbarMenu(Toolbar& t) {
    t.Show(1);
    LoggedIn(t);
    std::this_thread::sleep_for(1000ms);
    const Json::Value ball = t.Rect();
    const int x = ball["x"].asInt() + ball["width"].asInt() / 2, y = ball["y"].asInt() + ball["height"].asInt() / 2;
    ASSERT_EQ(t.display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"}), 0);
}

// The panel's right click on the tray icon, the pointer where it clicked:
// on a panel at the bottom of the screen, and at the top, where the menu
// that opens up from the pointer must come down onto the screen.
void TrayMenuAt(Toolbar& t, int x, int y) {
    ASSERT_EQ(t.display.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}), 0);
    t.Post(1025, 0, 517, "Velmaro");
}

void TrayMenu(Toolbar& t) { TrayMenuAt(t, 1400, 900); }

void TrayMenuUnderTopPanel(Toolbar& t) { TrayMenuAt(t, 1400, 12); }

const Shown kWindows[] = {
    {"Toolbar", nullptr, Ball, nullptr},
    {"ToolbarPanel", nullptr, Panel, nullptr},
    {"AudioSource", "_Sub", AudioSource, nullptr},
    {"GuideTip", "GuardTipWnd", GuideTip, GuideTip},
    {"EnvironmentCheck", "EnvironCheckWnd", EnvironmentCheck, nullptr},
    {"UploadList", "TransListUIWnd", UploadList, nullptr},
    {"DiskSpace", "DiskSpaceUIWnd", DiskSpace, DiskSpace},
    {"ToolbarMenu", "MenuWnd", ToolbarMenu, nullptr},
    {"TrayMenu", "MenuWnd", TrayMenu, nullptr},
    {"TrayMenuUnderTopPanel", "MenuWnd", TrayMenuUnderTopPanel, nullptr},
    {"Toast", "FloatTipUIWnd", Toast, ToastAgain},
    {"Countdown", "DUIMainFrame", Countdown, nullptr},
    {"HotKeyTip", "HotKeyTipUIWnd", Countdown, nullptr},
    {"Naming", "RenameUIWnd", Naming, nullptr},
    {"ConfirmationBox", "MsgWnd", ConfirmationBox, nullptr},
    {"CaptionFrame", "CaptionWnd", CaptionFrame, nullptr, 192, true},
};

struct Case {
    Shown window;
    int dpi;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.window.name << " at " << c.dpi << " dpi"; }

// Each window at each DPI it has.
template <std::size_t N>
std::vector<Case> AtEachDpi(const Shown (&windows)[N]) {
    std::vector<Case> cases;
    for (const Shown& window : windows) {
        for (const int dpi : {96, 144, 192}) {
            if (dpi <= window.upToDpi) cases.push_back({window, dpi});
        }
    }
    return cases;
}

// The service of the case's DPI on a plain desktop, the pointer resting
// where no window is.
class Screens : public testing::TestWithParam<Case> {
protected:
    Screens() : toolbar(GetParam().dpi) {
        screen.setRootBackground(kDesktop);
        screen.moveTo(0, kScreenHeight - 1);
    }

    std::string windowClass() const {
        const char* name = GetParam().window.className;
        return name == nullptr ? toolbar.name : *name == '_' ? toolbar.name + name : name;
    }

    std::unique_ptr<WindowOnScreen> Seen() {
        const Shown& window = GetParam().window;
        return lumo::test::SettledOnScreen(toolbar, screen, windowClass(), WindowOnScreen::TextCover::Glyphs,
                                           window.seeThrough, true, [&] {
                                               if (window.again != nullptr) window.again(toolbar);
                                           });
    }

    Toolbar toolbar;
    ScreenProbe screen;
};

TEST_P(Screens, TheWindowIsSeenAsItsLayoutGivesIt) {
    GetParam().window.show(toolbar);
    const std::unique_ptr<WindowOnScreen> seen = Seen();
    ASSERT_TRUE(seen) << windowClass() << " is never shown";
    seen->keepForReview(std::string(GetParam().window.name) + "@" + std::to_string(GetParam().dpi) + "dpi");

    const auto [compared, same] = GetParam().window.seeThrough ? seen->bordersSeen() : seen->backgroundSeen();
    EXPECT_GT(compared, 0) << "some of the background (or, seen through, the borders) is seen";
    EXPECT_GE(same, compared * 98 / 100) << "the layout's background (or borders) at the window's place";
    EXPECT_EQ(seen->textsWithoutGlyphs(), std::vector<std::string>()) << "texts without glyphs";
    const auto [looked, showing] = seen->hiddenControlsSeen();
    EXPECT_EQ(showing, std::vector<std::string>()) << "hidden controls seen, of " << looked;
    if (seen->rounded()) {
        EXPECT_TRUE(seen->cornersShowWhatLiesUnder())
            << "the rounded corners show the desktop or the window under them; the window at " << seen->place().x << ","
            << seen->place().y << ", its corners 0x" << std::hex << seen->at(0, 0) << " 0x"
            << seen->at(seen->place().width - 1, 0) << " 0x" << seen->at(0, seen->place().height - 1) << " 0x"
            << seen->at(seen->place().width - 1, seen->place().height - 1);
    }
}

std::string CaseName(const testing::TestParamInfo<Case>& c) {
    return std::string(c.param.window.name) + "At" + std::to_string(c.param.dpi);
}

INSTANTIATE_TEST_SUITE_P(Windows, Screens, testing::ValuesIn(AtEachDpi(kWindows)), CaseName);

// A shown button with a text, and the colour of the nearest control around
// it with a "bkcolor": what a bare text would leave at its edges.
struct TextButton {
    Json::Value control;
    std::uint32_t behind;
};

void TextButtonsOf(const Json::Value& control, std::uint32_t behind, std::vector<TextButton>& found) {
    if (control["type"].asString() == "Button" && control["shown"].asBool() && !control["text"].asString().empty()) {
        found.push_back({control, behind});
    }
    if (const auto color = platform::gfx::ParseColor(control["attributes"]["bkcolor"].asString())) {
        behind = color->argb & 0xFFFFFF;
    }
    for (const auto& child : control["children"]) TextButtonsOf(child, behind, found);
}

bool Unlike(std::uint32_t a, std::uint32_t b) {
    for (const int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 16) return true;
    }
    return false;
}

// The dialogs' text buttons are drawn as buttons: in the first pixels from
// the middle of each one's left edge the screen shows its fill or its
// frame, not only the dialog's background behind it.
using DialogButtons = Screens;

TEST_P(DialogButtons, TextButtonsShowTheirFillOrFrame) {
    GetParam().window.show(toolbar);
    const std::unique_ptr<WindowOnScreen> seen = Seen();
    ASSERT_TRUE(seen) << windowClass() << " is never shown";
    std::vector<TextButton> buttons;
    TextButtonsOf(seen->dump()["root"], 0xFFFFFF, buttons);
    EXPECT_FALSE(buttons.empty());
    for (const TextButton& button : buttons) {
        const Json::Value& c = button.control;
        const int y = c["y"].asInt() + c["height"].asInt() / 2;
        bool drawn = false;
        for (int x = c["x"].asInt(); x < c["x"].asInt() + 4; ++x)
            drawn = drawn || Unlike(seen->at(x, y), button.behind);
        EXPECT_TRUE(drawn) << c["name"].asString() << " \"" << c["text"].asString() << "\" shows the background 0x"
                           << std::hex << button.behind << " at its edge";
    }
}

const Shown kDialogs[] = {
    {"UploadList", "TransListUIWnd", UploadList, nullptr},
    {"DiskSpace", "DiskSpaceUIWnd", DiskSpace, DiskSpace},
    {"Naming", "RenameUIWnd", Naming, nullptr},
    {"ConfirmationBox", "MsgWnd", ConfirmationBox, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogButtons, testing::ValuesIn(AtEachDpi(kDialogs)), CaseName);

// The menus' first item, read and chosen on the screen by the real pointer,
// does what `lwin click MenuWnd openMain` does: the web page is asked to
// open its main window.
using MenuChoice = Screens;

TEST_P(MenuChoice, ARealClickOnAnItemActsAsLwinClickDoes) {
    GetParam().window.show(toolbar);
    const std::unique_ptr<WindowOnScreen> seen = Seen();
    ASSERT_TRUE(seen) << "the menu is never seen";
    EXPECT_TRUE(seen->whollyOn(1920, kScreenHeight)) << "every item on the screen";
    const Json::Value item = ControlOf(seen->dump(), "openMain");
    ASSERT_TRUE(item["shown"].asBool());
    screen.moveTo(seen->place().x + item["x"].asInt() + item["width"].asInt() / 2,
                  seen->place().y + item["y"].asInt() + item["height"].asInt() / 2);
    screen.click(1);
    const Json::Value clicked = toolbar.Next("clientcmd");
    EXPECT_EQ(clicked["data"]["cmdtype"].asString(), "c2nw_openmainwindow");
    EXPECT_TRUE(WaitUntil([&] { return toolbar.DumpIfShown("MenuWnd").isNull(); }, 10s)) << "a choice closes the menu";

    GetParam().window.show(toolbar);
    ASSERT_TRUE(
        WaitUntil([&] { return ControlOf(toolbar.DumpIfShown("MenuWnd"), "openMain")["shown"].asBool(); }, 30s));
    ASSERT_TRUE(toolbar.Click("openMain", "MenuWnd"));
    EXPECT_EQ(toolbar.Next("clientcmd")["data"], clicked["data"]);
}

// The darkest channel among the pixels of a menu item: of its icon and its
// text.
int DarkestOf(const WindowOnScreen& seen, const Json::Value& item) {
    const int x = item["x"].asInt(), y = item["y"].asInt();
    int darkest = 0xFF;
    for (int row = y; row < y + item["height"].asInt(); ++row) {
        for (int column = x; column < x + item["width"].asInt(); ++column) {
            const std::uint32_t rgb = seen.at(column, row);
            for (const int shift : {0, 8, 16}) darkest = std::min(darkest, static_cast<int>((rgb >> shift) & 0xFF));
        }
    }
    return darkest;
}

// With no upload list yet the logged-in menus disable starting and pausing
// all uploads: their icons and texts are grey beside the dark ones of the
// others, and a real click on one does nothing: the menu stays for the
// next choice, which is the only one that counts.
TEST_P(MenuChoice, ADisabledItemIsGreyAndARealClickOnItChoosesNothing) {
    Ball(toolbar);
    LoggedIn(toolbar);
    GetParam().window.show(toolbar);
    const std::unique_ptr<WindowOnScreen> seen = Seen();
    ASSERT_TRUE(seen) << "the menu is never seen";
    const Json::Value enabled = ControlOf(seen->dump(), "openMain");
    ASSERT_TRUE(enabled["enabled"].asBool());
    EXPECT_LT(DarkestOf(*seen, enabled), 0x60) << "an enabled item is dark";
    for (const char* name : {"startupload", "pauseupload"}) {
        const Json::Value disabled = ControlOf(seen->dump(), name);
        ASSERT_TRUE(disabled["shown"].asBool()) << name;
        ASSERT_FALSE(disabled["enabled"].asBool()) << name;
        EXPECT_GE(DarkestOf(*seen, disabled), 0x80) << name << "'s icon and text are grey";
    }

    const Json::Value disabled = ControlOf(seen->dump(), "pauseupload");
    screen.moveTo(seen->place().x + disabled["x"].asInt() + disabled["width"].asInt() / 2,
                  seen->place().y + disabled["y"].asInt() + disabled["height"].asInt() / 2);
    screen.click(1);
    screen.moveTo(seen->place().x + enabled["x"].asInt() + enabled["width"].asInt() / 2,
                  seen->place().y + enabled["y"].asInt() + enabled["height"].asInt() / 2);
    screen.click(1);
    EXPECT_EQ(toolbar.Next("clientcmd")["data"]["cmdtype"].asString(), "c2nw_openmainwindow")
        << "the click on the disabled item sent nothing and left the menu open";
    EXPECT_TRUE(WaitUntil([&] { return toolbar.DumpIfShown("MenuWnd").isNull(); }, 10s)) << "a choice closes the menu";
}

const Shown kMenus[] = {
    {"ToolbarMenu", "MenuWnd", ToolbarMenu, nullptr},
    {"TrayMenu", "MenuWnd", TrayMenu, nullptr},
    {"TrayMenuUnderTopPanel", "MenuWnd", TrayMenuUnderTopPanel, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Menus, MenuChoice, testing::ValuesIn(AtEachDpi(kMenus)), CaseName);

// A move asked by another program passes the check window's own clamp: its
// title bar stays on the screen, where the screen shows it.
TEST(ScreensOfTheCheck, AMoveFromAnotherProgramKeepsTheTitleBarOnTheScreen) {
    Toolbar toolbar(96);
    ScreenProbe screen;
    screen.setRootBackground(kDesktop);
    screen.moveTo(0, kScreenHeight - 1);
    EnvironmentCheck(toolbar);
    Json::Value shown;
    ASSERT_TRUE(
        WaitUntil([&] { return (shown = toolbar.DumpIfShown("EnvironCheckWnd"))["window"]["visible"].asBool(); }, 30s));
    const platform::WindowHandle check = platform::Window::findByClass("EnvironCheckWnd");
    ASSERT_NE(check, 0u);
    const int x = shown["window"]["x"].asInt();
    ASSERT_EQ(platform::Window::positionWindow(
                  check, platform::PositionChange{{x + 40, -120, 0, 0}, true, false, platform::ZOrderChange::Keep}),
              platform::SendStatus::Ok);
    const Json::Value place = toolbar.Rect("EnvironCheckWnd");
    EXPECT_EQ(place["x"].asInt(), x + 40);
    EXPECT_EQ(place["y"].asInt(), 0) << "the title bar stays on the screen";

    std::unique_ptr<WindowOnScreen> seen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            seen = std::make_unique<WindowOnScreen>(screen, toolbar.Dump("EnvironCheckWnd"),
                                                    lumo::test::BinDir() / "skin", kDesktop);
            const auto [compared, same] = seen->backgroundSeen();
            return seen->place().y == 0 && compared > 0 && same >= compared * 98 / 100;
        },
        30s, 100ms))
        << "the window is seen at its new place";
}

}  // namespace

// The service's pop-ups as a teacher sees them: the upload list's cover,
// the volume animation, the update prompt and the firmware upgrade window,
// each shown by its own owner under a private X server of each DPI and read
// back from the screen beside `lwin dump`; and a control's tool tip under
// the real pointer.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/tests/ServiceOnScreen.h"
#include "service/tests/Toolbar.h"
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

// The upload list lays its cover over itself (message 1425).
void Cover(Toolbar& t) { t.Post(1425, 0, 0, "TransListUIWnd"); }

// Another window tells the indicator to show its stopped picture (3032, mode 1).
void VolumeStopped(Toolbar& t) { t.Post(3032, 1, 0, "VolumnAnimationWnd"); }

// The teacher asks for an update check; the check's library answers that
// an optional update exists.
void UpdatePrompt(Toolbar& t) {
    std::filesystem::create_directories(t.program.file("update"));
    t.program.install(lumo::test::BinDir() / "update" / "libyxo.so", "update/libyxo.so");
    t.program.write("update/yxo.json", R"({"hasUpdate":true,"enforce":false,"version":"2.0"})");
    t.Send("update", "{}");
}

// The web page asks for a firmware upgrade; its download finds no server
// (nothing listens on the discard port) and the window stays with its text.
void FirmwareUpgrade(Toolbar& t) {
    t.Send("releaseUpdate",
           R"({"releaseUrl":"http://127.0.0.1:9/fw.bin","releaseName":"fw.bin","releaseVersion":"1.2","hardType":1})");
}

struct Shown {
    const char* name;       // of the case
    const char* className;  // of the window
    void (*show)(Toolbar&);
};

const Shown kWindows[] = {
    {"Cover", "PopWnd", Cover},
    {"VolumeAnimation", "VolumnAnimationWnd", VolumeStopped},
    {"UpdatePrompt", "UpdateUIWnd", UpdatePrompt},
    {"FirmwareUpgrade", "ReleaseUpdateUIWnd", FirmwareUpgrade},
};

struct Case {
    Shown window;
    int dpi;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.window.name << " at " << c.dpi << " dpi"; }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Shown& window : kWindows) {
        for (const int dpi : {96, 144, 192}) cases.push_back({window, dpi});
    }
    return cases;
}

// The service of the case's DPI on a plain desktop, the pointer resting
// where no window is.
class PopupScreens : public testing::TestWithParam<Case> {
protected:
    PopupScreens() : toolbar(GetParam().dpi) {
        screen.setRootBackground(kDesktop);
        screen.moveTo(0, kScreenHeight - 1);
    }

    std::unique_ptr<WindowOnScreen> Seen() {
        return lumo::test::SettledOnScreen(toolbar, screen, GetParam().window.className,
                                           WindowOnScreen::TextCover::Rectangle, false, false);
    }

    Toolbar toolbar;
    ScreenProbe screen;
};

TEST_P(PopupScreens, TheWindowIsSeenAsItsLayoutGivesIt) {
    GetParam().window.show(toolbar);
    const std::unique_ptr<WindowOnScreen> seen = Seen();
    ASSERT_TRUE(seen) << GetParam().window.className << " is never shown";
    seen->keepForReview(std::string(GetParam().window.name) + "@" + std::to_string(GetParam().dpi) + "dpi");

    EXPECT_TRUE(seen->whollyOn(1920, kScreenHeight));
    const auto [compared, same] = seen->backgroundSeen();
    EXPECT_GT(compared, 0) << "some of the background is seen";
    EXPECT_GE(same, compared * 98 / 100) << "the layout's background at the window's place";
    EXPECT_EQ(seen->textsWithoutGlyphs(), std::vector<std::string>()) << "texts without glyphs";
    const auto [looked, showing] = seen->hiddenControlsSeen();
    EXPECT_EQ(showing, std::vector<std::string>()) << "hidden controls seen, of " << looked;
    if (seen->rounded()) {
        EXPECT_TRUE(seen->cornersShowTheDesktop()) << "the rounded corners show the desktop";
    }
    // A window in its own modal run holds no end of the service.
    EXPECT_EQ(toolbar.service->stop(SIGTERM, 20000), 0) << "the service ends in order while the window shows";
}

INSTANTIATE_TEST_SUITE_P(Windows, PopupScreens, testing::ValuesIn(Cases()), [](const testing::TestParamInfo<Case>& c) {
    return std::string(c.param.window.name) + "At" + std::to_string(c.param.dpi);
});

// The top-level X window of any program with that _NET_WM_NAME; 0 when none.
::Window TopLevelNamed(const ScreenProbe& screen, const std::string& name) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(screen.display(), DefaultRootWindow(screen.display()), &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        if (screen.property(children[i], "_NET_WM_NAME") == name) found = children[i];
    }
    XFree(children);
    return found;
}

// The cover asks a compositing manager for its translucency (the layered
// window's alpha 120), which a desktop with one blends over the list.
TEST(CoverOnScreen, TheCoverIsTranslucentWhereADesktopCanBlendIt) {
    Toolbar toolbar(96);
    ScreenProbe screen;
    Cover(toolbar);
    ::Window cover = 0;
    ASSERT_TRUE(WaitUntil([&] { return (cover = TopLevelNamed(screen, "缓存窗口")) != 0; }, 30s));
    EXPECT_EQ(screen.cardinals(cover, "_NET_WM_WINDOW_OPACITY"), std::vector<long>{120L * 0x01010101L});
}

// The tip's look: a white box in a grey frame, dark grey glyphs.
constexpr std::uint32_t kTipBackground = 0xFFFFFF;
constexpr std::uint32_t kTipFrame = 0x767676;

bool Dark(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) < 0xA0 && ((rgb >> 8) & 0xFF) < 0xA0 && (rgb & 0xFF) < 0xA0;
}

// How many pixels of a rectangle's one-pixel frame have the colour.
int FramePixels(const ScreenProbe& screen, const platform::Rect& r, std::uint32_t rgb) {
    const std::vector<std::uint32_t> pixels = screen.pixels(r.x, r.y, r.width, r.height);
    int n = 0;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            const bool edge = x == 0 || y == 0 || x == r.width - 1 || y == r.height - 1;
            if (edge && pixels[static_cast<std::size_t>(y * r.width + x)] == rgb) ++n;
        }
    }
    return n;
}

platform::Rect PlaceOf(const Json::Value& dump) {
    const Json::Value& w = dump["window"];
    return {w["x"].asInt(), w["y"].asInt(), w["width"].asInt(), w["height"].asInt()};
}

// The real pointer resting on a panel button shows the button's tip, which
// the screen shows as a white box with its text; moving away takes it off
// the screen.
TEST(ToolTipOnScreen, ThePointerRestingOnAButtonShowsItsTipUntilItLeaves) {
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        Toolbar toolbar(dpi);
        ScreenProbe screen;
        screen.setRootBackground(kDesktop);
        screen.moveTo(0, kScreenHeight - 1);
        toolbar.Show(1);
        toolbar.OpenPanel();
        const Json::Value dump = toolbar.Dump();
        const Json::Value button = ControlOf(dump, "zmtype");
        ASSERT_EQ(button["attributes"]["tooltip"].asString(), "有字幕模式");
        const int x = dump["window"]["x"].asInt() + button["x"].asInt() + button["width"].asInt() / 2;
        const int y = dump["window"]["y"].asInt() + button["y"].asInt() + button["height"].asInt() / 2;
        screen.moveTo(x - 1, y - 1);
        screen.moveTo(x, y);

        Json::Value tip;
        ASSERT_TRUE(
            WaitUntil([&] { return (tip = toolbar.DumpIfShown("ToolTip"))["window"]["visible"].asBool(); }, 30s))
            << "no tip";
        EXPECT_EQ(tip["tooltip"]["text"].asString(), "有字幕模式");
        const platform::Rect place = PlaceOf(tip);
        EXPECT_GT(place.y, y) << "below the pointer";
        EXPECT_LE(place.x + place.width, 1920) << "on the screen";
        const int frame = 2 * (place.width + place.height) - 4;
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::vector<std::uint32_t> inside =
                    screen.pixels(place.x + 1, place.y + 1, place.width - 2, place.height - 2);
                const auto white = std::count(inside.begin(), inside.end(), kTipBackground);
                const auto glyphs = std::count_if(inside.begin(), inside.end(), Dark);
                return FramePixels(screen, place, kTipFrame) == frame &&
                       white >= static_cast<long>(inside.size()) / 2 && glyphs >= 20;
            },
            30s, 100ms))
            << "the tip's box and glyphs on the screen";

        screen.moveTo(0, kScreenHeight - 1);
        EXPECT_TRUE(WaitUntil([&] { return !toolbar.DumpIfShown("ToolTip")["window"]["visible"].asBool(); }, 30s));
        EXPECT_TRUE(WaitUntil([&] { return FramePixels(screen, place, kTipFrame) < frame / 2; }, 30s, 100ms))
            << "the tip's frame left the screen";
    }
}

}  // namespace

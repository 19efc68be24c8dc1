// The countdown, the naming dialog and the volume animation in this
// process: where they stand, what they show step by step, and what the
// naming dialog answers its owner.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/ui/SkinFiles.h"
#include "service/windows/AnimationWindows.h"
#include "service/windows/FocusTransitWnd.h"
#include "service/windows/RenameUIWnd.h"
#include "service/windows/TimeWnd.h"
#include "service/windows/tests/NameOwner.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WindowDump.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lumo::test::ControlOf;
using lumo::test::ParseDump;

class PopupWindowsTest : public testing::Test {
protected:
    PopupWindowsTest() {
        std::filesystem::copy(lumo::test::SourceDir() / "skin", program.file("skin"),
                              std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
    }
    ~PopupWindowsTest() override { platform::ui::SkinFiles::setInstanceFolder({}); }

    static Json::Value Control(const platform::Window& window, const std::string& name) {
        return ControlOf(ParseDump(window.dumpState()), name);
    }

    lumo::test::XvfbDisplay display{1920, 1080};
    lumo::test::ProgramFolder program;
    NameOwner owner;
};

TEST_F(PopupWindowsTest, TheCountdownShowsThreePicturesThenTheRing) {
    CTimeWnd countdown(owner.handle(), 96);
    countdown.SetArea(100, 200, 800, 600);
    countdown.post(CTimeWnd::kStart);
    const auto started = Clock::now();
    std::vector<std::pair<std::string, double>> seen;  // each new picture and when
    std::string last;
    lumo::test::Pump([&] {
        const std::string image = Control(countdown, "vlayout_background")["attributes"]["bkimage"].asString();
        if (image != last) {
            seen.emplace_back(image, std::chrono::duration<double>(Clock::now() - started).count());
            last = image;
        }
        return Control(countdown, "ringf")["visible"].asBool();
    });
    const double ring = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(countdown.rect().x, 394);
    EXPECT_EQ(countdown.rect().y, 394);
    EXPECT_TRUE(countdown.isVisible());
    ASSERT_EQ(seen.size(), 3u);
    for (int step = 0; step < 3; ++step) {
        EXPECT_EQ(seen[static_cast<std::size_t>(step)].first, "file='image\\t_" + std::to_string(step) + ".png'");
    }
    // One second apart, the ring a second after the last picture.
    EXPECT_GE(seen[2].second - seen[0].second, 1.9);
    EXPECT_GE(ring - seen[2].second, 0.9);

    // The end (5026 with 0; any other wParam does nothing) hides it.
    countdown.post(CTimeWnd::kEnd, 1);
    lumo::test::Pump([] { return false; }, 100ms);
    EXPECT_TRUE(countdown.isVisible());
    countdown.post(CTimeWnd::kEnd, 0);
    EXPECT_TRUE(lumo::test::Pump([&] { return !countdown.isVisible(); }, 3s));
    EXPECT_FALSE(Control(countdown, "ringf")["visible"].asBool());

    // Without the ring the pictures still come.
    countdown.post(CTimeWnd::kStart);
    lumo::test::Drain();
    countdown.SetNoRing(1);
    EXPECT_TRUE(lumo::test::Pump([&] {
        return Control(countdown, "vlayout_background")["attributes"]["bkimage"].asString() == "file='image\\t_2.png'";
    }));
    lumo::test::Pump([] { return false; }, 1300ms);
    EXPECT_FALSE(Control(countdown, "ringf")["visible"].asBool());
}

// The hot-key strip beside the countdown: laid out with the keys it was
// given when the countdown starts, hidden when it ends.
TEST_F(PopupWindowsTest, TheCountdownShowsTheHotKeysInItsStrip) {
    CTimeWnd countdown(owner.handle(), 96);
    const auto strip = [] {
        std::string json;
        EXPECT_EQ(platform::Window::dumpOf(platform::Window::findByClass("HotKeyTipUIWnd"), json),
                  platform::SendStatus::Ok);
        return ParseDump(json);
    };
    struct Case {
        int kind;
        const char* text;
        bool ok;
        const char* startStop;  // the strip's lines after a start
        const char* pauseResume;
        int width;
    } cases[] = {
        {1, "Ctrl+Alt+S", true, "Ctrl+Alt+S", "快捷键冲突，请到设置中修改", 560},
        {0, "Ctrl+Alt+P", true, "Ctrl+Alt+S", "Ctrl+Alt+P", 480},
        {2, "Ctrl+Alt+X", true, "Ctrl+Alt+S", "Ctrl+Alt+P", 480},  // no such key
        {1, "Ctrl+Alt+R", false, "快捷键冲突，请到设置中修改", "Ctrl+Alt+P", 560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        countdown.SetHotKey(c.kind, c.text, c.ok);
        countdown.post(CTimeWnd::kStart);
        lumo::test::Drain();
        const Json::Value shown = strip();
        EXPECT_TRUE(shown["window"]["visible"].asBool());
        EXPECT_EQ(shown["window"]["width"].asInt(), c.width);
        EXPECT_EQ(ControlOf(shown, "RecordStartContent")["text"].asString(), c.startStop);
        EXPECT_EQ(ControlOf(shown, "RecordPauseContent")["text"].asString(), c.pauseResume);
        countdown.post(CTimeWnd::kEnd, 0);
        lumo::test::Drain();
        EXPECT_FALSE(strip()["window"]["visible"].asBool());
    }
}

// 1251 hands the foreground to the slide show (full screen first) and puts
// the caption window on top; without a slide show, or with one already in
// front, nothing changes.
TEST_F(PopupWindowsTest, TheFocusHandOverGivesTheSlideShowTheForeground) {
    FocusTransitWnd transit(owner.handle());
    EXPECT_EQ(transit.rect().x, 1920 - 20);
    EXPECT_EQ(transit.rect().y, 1080 / 2);
    struct Plain : platform::Window {
        Plain(const char* className, const char* title) {
            create(className, title);
            show(true);
        }
    };
    Plain caption("CaptionWnd", "字幕");
    Plain other("Other", "other");
    other.activate();

    transit.post(FocusTransitWnd::kHandOver, 1);
    lumo::test::Drain();
    EXPECT_EQ(platform::Window::foreground(), other.handle()) << "no slide show";
    EXPECT_FALSE(caption.isTopmost());

    Plain editing("screenClass", "editing");
    Plain slideShow("paneClassDC", "slide show");
    other.activate();
    transit.post(FocusTransitWnd::kHandOver, 0);
    lumo::test::Drain();
    EXPECT_EQ(platform::Window::foreground(), other.handle()) << "wParam 0";

    transit.post(FocusTransitWnd::kHandOver, 1);
    lumo::test::Drain();
    EXPECT_EQ(platform::Window::foreground(), slideShow.handle());
    EXPECT_TRUE(caption.isTopmost());
    EXPECT_EQ(platform::Window::zOrder().front(), caption.handle());

    // Already in front: the caption window is left as it is.
    caption.setTopmost(false);
    transit.post(FocusTransitWnd::kHandOver, 1);
    lumo::test::Drain();
    EXPECT_EQ(platform::Window::foreground(), slideShow.handle());
    EXPECT_FALSE(caption.isTopmost());
}

TEST_F(PopupWindowsTest, TheNamingDialogChecksTheNameAndAnswersItsOwner) {
    RenameUIWnd dialog(owner.handle(), 96);
    dialog.SetCourseName("a%2Bb");
    dialog.post(RenameUIWnd::kShow);
    lumo::test::Drain();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Control(dialog, "edt_name")["text"], "a+b");

    const auto type = [&](const std::string& text) { platform::Window::sendCopyData(dialog.handle(), 0, 0, text); };
    struct Case {
        const char* typed;
        const char* warning;  // null: accepted
    } cases[] = {
        {"", "微课名称不能为空"},
        {"  ", "微课名称不能全为空格"},
        {"a$b", "微课名称不支持$\\字符"},
        {"c:\\d", "微课名称不支持$\\字符"},
    };
    const platform::WindowHandle tip = platform::Window::findByClass("TipUIWnd");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        ASSERT_TRUE(dialog.click("confirm"));
        lumo::test::Drain();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(owner.names.empty());
        std::string dump;
        platform::Window::dumpOf(tip, dump);
        EXPECT_EQ(ControlOf(ParseDump(dump), "tip")["text"], c.warning);
    }
    // 50 characters at the most; spaces around a letter stay.
    type(std::string(60, 'x'));
    EXPECT_EQ(Control(dialog, "edt_name")["text"].asString().size(), 50u);
    type(" a+b ");
    ASSERT_TRUE(dialog.click("confirmOpen"));
    lumo::test::Drain();
    ASSERT_EQ(owner.names.size(), 1u);
    EXPECT_EQ(owner.names[0], std::make_pair(std::string(" a+b "), platform::LParam{1}));
    EXPECT_FALSE(dialog.isVisible());

    // Closing the window declines, as its close button does.
    dialog.post(RenameUIWnd::kShow);
    dialog.post(platform::WM_CLOSE);
    lumo::test::Drain();
    ASSERT_EQ(owner.names.size(), 2u);
    EXPECT_EQ(owner.names[1], std::make_pair(std::string(), platform::LParam{0}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.exists());

    // A shake ends where it began.
    dialog.post(RenameUIWnd::kShow);
    lumo::test::Drain();
    const int x = dialog.rect().x;
    dialog.post(RenameUIWnd::kShake);
    lumo::test::Pump([] { return false; }, 900ms);
    EXPECT_EQ(dialog.rect().x, x);
    EXPECT_EQ(platform::Window::foreground(), dialog.handle());
}

TEST_F(PopupWindowsTest, TheVolumeAnimationStepsThroughItsFrames) {
    VolumnAnimationWnd volume;
    const auto shown = [&] {
        std::vector<std::string> names;
        std::vector<const Json::Value*> pending;
        const Json::Value dump = ParseDump(volume.dumpState());
        pending.push_back(&dump["root"]);
        while (!pending.empty()) {
            const Json::Value* control = pending.back();
            pending.pop_back();
            if ((*control)["visible"].asBool() && (*control)["name"].asString().rfind("volumn_animation", 0) == 0) {
                names.push_back((*control)["name"].asString());
            }
            for (const auto& child : (*control)["children"]) pending.push_back(&child);
        }
        return names;
    };
    volume.post(VolumnAnimationWnd::kMode, 2);
    lumo::test::Drain();
    EXPECT_TRUE(volume.isVisible());
    EXPECT_TRUE(lumo::test::Pump([&] { return shown() == std::vector<std::string>{"volumn_animation2"}; }, 3s));
    volume.post(VolumnAnimationWnd::kMode, 1);
    EXPECT_TRUE(lumo::test::Pump([&] { return shown() == std::vector<std::string>{"volumn_animation_stop"}; }, 3s));
    volume.post(VolumnAnimationWnd::kActive, 1);
    EXPECT_TRUE(lumo::test::Pump(
        [&] {
            const auto names = shown();
            return names.size() == 1 && names[0].rfind("volumn_animation_active", 0) == 0;
        },
        3s));
    volume.post(VolumnAnimationWnd::kMode, 0);
    lumo::test::Drain();
    EXPECT_FALSE(volume.isVisible());
    EXPECT_TRUE(shown().empty());
}

}  // namespace

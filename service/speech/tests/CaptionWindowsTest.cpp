// The caption windows from outside: caption_host makes them under Xvfb,
// window_peer plays the web-page client's caption and relay windows, and the
// test posts the main window's messages and reads the windows' places.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/PositionChange.h"
#include "platform/window/Window.h"
#include "service/speech/ProcessWindows.h"
#include "service/speech/tests/CaptionHostFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::BinDir;
using lumo::test::ChildProcess;
using lumo::test::WaitUntil;
using platform::Rect;
using platform::Window;
using platform::WindowHandle;
using platform::WindowPlacement;

constexpr platform::MessageId kShowCaption = 2028;
constexpr platform::MessageId kHideCaption = 2030;

// window_peer with these options, once it can be found.
std::unique_ptr<ChildProcess> StartPeer(std::vector<std::string> options) {
    ChildProcess::Options child;
    child.pipeStdout = true;
    options.insert(options.begin(), (BinDir() / "window_peer").string());
    auto peer = std::make_unique<ChildProcess>(options, child);
    EXPECT_EQ(peer->readLine(30000).rfind("ready ", 0), 0u);
    return peer;
}

WindowPlacement PlacementOf(WindowHandle window) {
    WindowPlacement p;
    EXPECT_EQ(Window::placementOf(window, p), platform::SendStatus::Ok);
    return p;
}

Json::Value Dump(WindowHandle window) {
    std::string json;
    EXPECT_EQ(Window::dumpOf(window, json), platform::SendStatus::Ok);
    return lumo::test::JsonEventChild::parse(json)["window"];
}

class CaptionWindowsTest : public lumo::test::CaptionHostFixture {
protected:
    void SetUp() override {
        StartHost("{}");
        const Json::Value made = Run("caption-windows")["result"];
        ASSERT_FALSE(made.isMember("error")) << made["error"].asString();
        back = made["back"].asUInt64();
        caption = made["caption"].asUInt64();
    }

    // Resizes the frame as the teacher's drag does.
    void ResizeFrame(int width) {
        const Rect now = PlacementOf(caption).rect;
        ASSERT_EQ(Window::positionWindow(caption, {{now.x, now.y, width, now.height}, false, true}),
                  platform::SendStatus::Ok);
    }

    lumo::test::XvfbDisplay display;
    WindowHandle back = 0;
    WindowHandle caption = 0;
};

TEST_F(CaptionWindowsTest, BothAreMadeHiddenAndTheFrameHasNoTaskbarButton) {
    const Json::Value frame = Dump(caption);
    EXPECT_EQ(frame["class"], "CaptionWnd");
    EXPECT_EQ(frame["title"], "CaptionWnd");
    EXPECT_FALSE(frame["visible"].asBool());
    EXPECT_FALSE(frame["attached"].asBool());
    EXPECT_FALSE(frame["taskbarButton"].asBool());
    const Json::Value background = Dump(back);
    EXPECT_EQ(background["class"], "BackWindow");
    EXPECT_EQ(background["title"], "");
    EXPECT_FALSE(background["visible"].asBool());
}

TEST_F(CaptionWindowsTest, AttachingLaysTheFrameAroundTheCaptionsWhichFollowItsSmallResizes) {
    auto captions = StartPeer({"--title", "字幕", "--rect", "100,200,600,100"});
    ASSERT_TRUE(Window::postMessage(caption, kShowCaption, 1));
    ASSERT_TRUE(WaitUntil([&] { return Dump(caption)["attached"].asBool(); }, 30s));
    const WindowPlacement frame = PlacementOf(caption);
    EXPECT_EQ(frame.rect, (Rect{92, 192, 620, 120}));
    EXPECT_TRUE(frame.topmost);
    EXPECT_EQ(Window::zOrder().front(), caption);
    EXPECT_TRUE(Dump(caption)["attached"].asBool());
    EXPECT_FALSE(Dump(caption)["taskbarButton"].asBool());

    // 620 -> 700 is followed; 900 is a jump, and so is 700 -> 900 -> 980;
    // 650 is within reach of 700 again.
    ResizeFrame(700);
    EXPECT_EQ(captions->readLine(30000), "moved 100,200,680,100 normal");
    ResizeFrame(900);
    ResizeFrame(980);
    ResizeFrame(650);
    EXPECT_EQ(captions->readLine(30000), "moved 100,200,630,100 normal");

    // Moving the frame alone leaves the captions where they are.
    ASSERT_EQ(Window::positionWindow(caption, {{50, 60, 0, 0}, true, false}), platform::SendStatus::Ok);
    EXPECT_EQ(PlacementOf(Window::findByTitle("字幕")).rect, (Rect{100, 200, 630, 100}));

    // 2028 with 0 and 2030 detach and hide; a resize then is not followed.
    ASSERT_TRUE(Window::postMessage(caption, kShowCaption, 0));
    ASSERT_TRUE(WaitUntil([&] { return !PlacementOf(caption).visible; }, 30s));
    ResizeFrame(660);
    EXPECT_FALSE(Dump(caption)["attached"].asBool());
    ASSERT_TRUE(Window::postMessage(caption, kShowCaption, 1));
    ASSERT_TRUE(WaitUntil([&] { return Dump(caption)["attached"].asBool(); }, 30s));
    EXPECT_EQ(PlacementOf(caption).rect, (Rect{92, 192, 650, 120}));
    ASSERT_TRUE(Window::postMessage(caption, kHideCaption));
    ASSERT_TRUE(WaitUntil([&] { return !PlacementOf(caption).visible; }, 30s));
    EXPECT_FALSE(Dump(caption)["attached"].asBool());
    EXPECT_EQ(PlacementOf(Window::findByTitle("字幕")).rect, (Rect{100, 200, 630, 100}));
}

TEST_F(CaptionWindowsTest, TheRelayWindowComesUnderTheCursorAndIsClickedOnce) {
    auto relay = StartPeer({"--title", "字幕中转", "--rect", "0,0,200,100"});
    ASSERT_EQ(display.run({"xdotool", "mousemove", "500", "400"}), 0);
    ASSERT_TRUE(Window::postMessage(caption, kShowCaption, 2));
    EXPECT_EQ(relay->readLine(30000), "moved 460,360,200,100 topmost");
    EXPECT_EQ(relay->readLine(30000), "click down 40,40");
    EXPECT_EQ(relay->readLine(30000), "click up 40,40");
    // A marker posted after the click's handler is the next thing it sees.
    ASSERT_TRUE(Window::postMessage(Window::findByTitle("字幕中转"), platform::WM_USER + 6));
    EXPECT_EQ(relay->readLine(30000), "sequence 0");
    EXPECT_FALSE(Dump(caption)["visible"].asBool());
}

TEST_F(CaptionWindowsTest, TheHitTestNamesTheSizeBoxEdgesAndTheCaption) {
    ASSERT_EQ(Window::positionWindow(caption, {{100, 100, 620, 120}, true, true}), platform::SendStatus::Ok);
    struct Case {
        int x, y;
        int hit;
    };
    const Case cases[] = {
        {101, 101, 13}, {400, 101, 12}, {718, 101, 14}, {101, 150, 10}, {718, 150, 11},
        {101, 219, 16}, {400, 219, 15}, {718, 219, 17}, {400, 150, 2},  {106, 106, 2},
    };
    for (const Case& c : cases) {
        const auto answer = Window::sendMessage(caption, platform::WM_NCHITTEST, 0, platform::MakePointParam(c.x, c.y));
        ASSERT_TRUE(answer.ok());
        EXPECT_EQ(answer.result, c.hit) << c.x << "," << c.y;
    }
}

TEST(ProcessWindowsTest, AProcessesTopLevelWindowsHiddenOrShownAreAppendedEachCall) {
    auto peer = StartPeer({"--title", "installer", "--hidden", "2"});
    std::vector<WindowHandle> windows{42};
    ASSERT_TRUE(FindProcessWindows(static_cast<std::uint32_t>(peer->pid()), &windows));
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows.front(), 42u);
    int shown = 0;
    for (std::size_t i = 1; i < windows.size(); ++i) {
        EXPECT_EQ(platform::OwnerOf(windows[i]), peer->pid());
        shown += PlacementOf(windows[i]).visible ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(FindProcessWindows(static_cast<std::uint32_t>(peer->pid()), &windows));
    EXPECT_EQ(windows.size(), 7u);

    ChildProcess windowless({"/bin/sleep", "60"});
    std::vector<WindowHandle> none;
    EXPECT_TRUE(FindProcessWindows(static_cast<std::uint32_t>(windowless.pid()), &none));
    EXPECT_TRUE(none.empty());
}

}  // namespace

// The 150 % toolbar in this process, on a private X server: which DPIs get
// it, its ball, images and heights, its level bar, and the steps in which
// it differs from the other toolbar.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/SharedMemory.h"
#include "service/floatbar/FloatUIWnd15.h"
#include "service/floatbar/tests/ToolbarFixture.h"

using lumo::test::ToolbarFixture;

namespace {

class FloatUIWnd15Test : public testing::Test, public ToolbarFixture {};

TEST_F(FloatUIWnd15Test, TheDisplaysFrom96To144DpiGetIt) {
    struct Case {
        int dpi;
        const char* className;
        int width, height;
        const char* ball;
        const char* captionButton;
    } cases[] = {
        {95, "FloatUIWnd", 50, 60, "file='S20\\login.png'", "S20/zm.png"},
        {96, "FloatUIWnd15", 80, 90, "file='S20\\login@15x.png'", "S20/zm@15x.png"},
        {120, "FloatUIWnd15", 80, 90, "file='S20\\login@15x.png'", "S20/zm@15x.png"},
        {144, "FloatUIWnd15", 80, 90, "file='S20\\login@15x.png'", "S20/zm@15x.png"},
        {145, "FloatUIWnd", 100, 120, "file='S20\\login@2x.png'", "S20/zm@2x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        auto toolbar = Make(c.dpi);
        EXPECT_EQ(toolbar->className(), c.className);
        EXPECT_EQ(toolbar->title(), "Lumora悬浮窗");
        EXPECT_EQ(toolbar->rect(), (platform::Rect{1920 - c.width, static_cast<int>(1080 * 0.618), c.width, c.height}));
        PostState(*toolbar, true, FloatUIWnd::kIdle);
        Advance();
        EXPECT_EQ(Control(*toolbar, "uisingle")["image"].asString(), c.ball);
        ASSERT_TRUE(Unfold(*toolbar));
        EXPECT_EQ(Control(*toolbar, "zmtype")["attributes"]["normalimage"].asString(), c.captionButton);
        const std::string sub = std::string(c.className) + "_Sub";
        EXPECT_NE(platform::Window::findByClass(sub), 0u) << sub;
    }
}

TEST_F(FloatUIWnd15Test, LevelBarWidths) {
    struct Case {
        const char* level;
        int width;
    } cases[] = {{"0", 0}, {"1", 0}, {"2", 21}, {"5", 23}, {"69", 64}, {"100", 64}};
    auto toolbar = ShownAt(120, FloatUIWnd::kRecording);
    auto memory = platform::SharedMemory::open("voluMem");
    ASSERT_TRUE(memory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::memcpy(memory->data(), c.level, std::strlen(c.level) + 1);
        ASSERT_TRUE(Pump([&] { return Attribute(*toolbar, "processbottom", "width") == c.width; }))
            << Control(*toolbar, "processbottom");
    }
    EXPECT_EQ(Control(*toolbar, "processbottom")["image"].asString(), "file='S20\\volume.png' corner='1,1,1,1'");
}

TEST_F(FloatUIWnd15Test, ACaptionPanelClickHidesAtOnceThroughTheStateMessage) {
    auto toolbar = ShownAt(96, FloatUIWnd::kRecording);
    ASSERT_TRUE(Unfold(*toolbar));
    EXPECT_EQ(toolbar->rect().height, 346);
    ASSERT_TRUE(toolbar->click("zmt"));
    EXPECT_EQ(owner.names, std::vector<std::string>{"expandzm"});
    EXPECT_FALSE(Dump(*toolbar)["floatbar"]["isShown"].asBool());
    EXPECT_FALSE(Dump(*toolbar)["window"]["timers"].isMember("1007"));
    Drain();  // the toolbar's own 1250
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1840, toolbar->rect().y, 80, 90}));
    EXPECT_EQ(owner.names, std::vector<std::string>{"expandzm"});
    for (const char* timer : {"1005", "1010", "1011", "1012"}) {
        EXPECT_FALSE(Dump(*toolbar)["window"]["timers"].isMember(timer)) << timer;
    }
}

TEST_F(FloatUIWnd15Test, PanelsUnfoldToTheirHeightsAndFoldBack) {
    auto toolbar = ShownAt(96, FloatUIWnd::kIdle);
    const platform::Rect ball = toolbar->rect();
    EXPECT_EQ(Attribute(*toolbar, "processrelate", "height"), 384);
    ASSERT_TRUE(Unfold(*toolbar));
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1840, ball.y + 90 - 474, 80, 474}));
    EXPECT_EQ(Attribute(*toolbar, "processrelate", "height"), 8);
    EXPECT_EQ(Attribute(*toolbar, "processbk", "height"), 464);
    EXPECT_EQ(Dump(*toolbar)["floatbar"]["animationTicks"].size(), 47u);
    EXPECT_TRUE(Shown(*toolbar, "record_start"));

    ASSERT_TRUE(toolbar->click("login_exp"));
    ASSERT_TRUE(Pump([&] { return toolbar->rect().height == 90; }));
    EXPECT_EQ(toolbar->rect(), ball);
    EXPECT_EQ(Attribute(*toolbar, "processrelate", "height"), 392);
    EXPECT_EQ(Control(*toolbar, "uisingle")["image"].asString(), "file='S20\\login@15x.png'");

    // A recording's start sets the recording panel's heights; a pause keeps them.
    auto recording = ShownAt(96, FloatUIWnd::kRecording);
    recording->SetTranslateType(true);
    recording->send(FloatUIWnd::kRecordEvent, 0);
    EXPECT_EQ(Attribute(*recording, "processrelate", "height"), 200);
    EXPECT_EQ(Attribute(*recording, "processbk", "height"), 80);
    PostState(*recording, true, FloatUIWnd::kPaused);
    EXPECT_EQ(Attribute(*recording, "processrelate", "height"), 200);
    EXPECT_EQ(Attribute(*recording, "processbk", "height"), 80);
    EXPECT_EQ(Attribute(*recording, "zwf", "height"), 88);
}

TEST_F(FloatUIWnd15Test, TheOpenedPanelKeepsItsTopOnTheMonitor) {
    auto toolbar = ShownAt(96, FloatUIWnd::kIdle);
    toolbar->setRect({1840, 100, 80, 90});  // near the top: the panel would reach above it
    ASSERT_TRUE(Unfold(*toolbar));
    EXPECT_EQ(toolbar->rect(), (platform::Rect{1840, 0, 80, 474}));
}

TEST_F(FloatUIWnd15Test, TheAudioSourceWindowOpensBelowAndLeft) {
    auto toolbar = ShownAt(120, FloatUIWnd::kIdle);
    ASSERT_TRUE(Unfold(*toolbar));
    toolbar->SetRemixType(2);
    ASSERT_TRUE(toolbar->click("mixaudio"));
    const platform::WindowHandle sub = platform::Window::findByClass("FloatUIWnd15_Sub");
    platform::WindowPlacement place;
    ASSERT_EQ(platform::Window::placementOf(sub, place), platform::SendStatus::Ok);
    EXPECT_TRUE(place.visible);
    EXPECT_TRUE(place.topmost);
    EXPECT_EQ(place.rect.x, toolbar->rect().x - 70);
    EXPECT_EQ(place.rect.y, toolbar->rect().y + 208);
    std::string dump;
    platform::Window::dumpOf(sub, dump);
    EXPECT_NE(dump.find("S20/render_on.png"), std::string::npos) << dump;
}

}  // namespace

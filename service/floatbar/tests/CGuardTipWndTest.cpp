// The guide tip in this process, on a private X server: the two steps of
// the built-in guide, its three seconds, and the web page's texts.
#include <gtest/gtest.h>

#include <thread>

#include "service/floatbar/CGuardTipWnd.h"
#include "service/floatbar/tests/ToolbarFixture.h"

using lumo::test::ToolbarFixture;

namespace {

class CGuardTipWndTest : public testing::Test, public ToolbarFixture {
protected:
    CGuardTipWndTest() : tip(owner.handle()) { tip.show(false); }
    std::string Text(const char* control) { return Control(tip, control)["text"].asString(); }
    void Tick() { tip.send(platform::WM_TIMER, CGuardTipWnd::kHideTimer); }
    bool Timing() { return Dump(tip)["window"]["timers"].isMember("1008"); }

    CGuardTipWnd tip;
};

TEST_F(CGuardTipWndTest, TheGuidesTwoStepsAndItsThreeSeconds) {
    EXPECT_EQ(tip.className(), "GuardTipWnd");
    tip.show(true);
    tip.SetDefaultTip();
    EXPECT_EQ(Text("tiptext"), "点我可以直接开始录制哦~");
    EXPECT_EQ(Text("iknow"), "知道了");
    EXPECT_EQ(Dump(tip)["window"]["timers"]["1008"].asInt(), 1000);
    Tick();
    Tick();
    EXPECT_TRUE(tip.isVisible());
    Tick();
    EXPECT_FALSE(tip.isVisible()) << "three ticks after the start";
    EXPECT_FALSE(Timing());

    tip.show(true);
    tip.SetDefaultTip();
    Tick();
    Tick();
    ASSERT_TRUE(tip.click("iknow"));
    EXPECT_EQ(Text("tiptext"), "右击或长按召唤更多操作哦~");
    EXPECT_EQ(Text("iknow"), "赶快试一试");
    Tick();
    Tick();
    EXPECT_TRUE(tip.isVisible()) << "the count starts again at the second step";
    ASSERT_TRUE(tip.click("iknow"));
    EXPECT_FALSE(tip.isVisible());
}

TEST_F(CGuardTipWndTest, TheWebPagesTextStaysUntilItsButton) {
    tip.show(true);
    tip.SetDefaultTip();
    std::thread other([&] { tip.ShowTipText("中文的提示"); });
    other.join();
    Drain();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(platform::Window::foreground(), tip.handle());
    EXPECT_EQ(Text("tiptext"), "中文的提示");
    EXPECT_EQ(Text("iknow"), "赶快试一试");
    ASSERT_TRUE(tip.click("iknow"));
    EXPECT_FALSE(tip.isVisible()) << "one click closes a text, whatever step the guide was at";

    // Without the guide's timer a text stays.
    tip.killTimer(CGuardTipWnd::kHideTimer);
    tip.ShowTipText("b");
    Drain();
    EXPECT_FALSE(Timing());
    Pump([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(tip.isVisible());
}

}  // namespace

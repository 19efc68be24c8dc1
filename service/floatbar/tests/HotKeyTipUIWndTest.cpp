// The hot-key strip in this process, on a private X server of 1920 x 1080:
// its size and place by the hot keys that were registered and by the DPI,
// and the lines it fills.
#include <gtest/gtest.h>

#include "service/floatbar/HotKeyTipUIWnd.h"
#include "service/floatbar/tests/ToolbarFixture.h"

using lumo::test::NumberAttribute;
using lumo::test::ToolbarFixture;

namespace {

class HotKeyTipUIWndTest : public testing::Test, public ToolbarFixture {};

TEST_F(HotKeyTipUIWndTest, SizePlaceAndLinesByTheHotKeys) {
    struct Case {
        int dpi;
        bool startOk, pauseOk;
        platform::Rect place;
        const char* startContent;
        const char* startColor;
        int startWidth;
        bool notice;  // the one notice instead of the lines
        const char* font;
    } cases[] = {
        {96, true, true, {720, 0, 480, 40}, "Ctrl+Alt+S", "#FFFFFF", 100, false, "0"},
        {144, false, true, {680, 0, 560, 40}, "快捷键冲突，请到设置中修改", "#FD7663", 190, false, "0"},
        {120, false, false, {720, 0, 480, 40}, nullptr, nullptr, 0, true, "0"},
        {145, true, false, {400, 0, 1120, 80}, "Ctrl+Alt+S", "#FFFFFF", 200, false, "1"},
        {240, true, true, {240, 0, 1440, 120}, "Ctrl+Alt+S", "#FFFFFF", 300, false, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.startOk ? " start" : "") + (c.pauseOk ? " pause" : ""));
        HotKeyTipUIWnd tip(c.dpi);
        EXPECT_EQ(tip.className(), "HotKeyTipUIWnd");
        EXPECT_EQ(tip.title(), "hottip");
        EXPECT_FALSE(tip.isVisible());
        tip.SetHotKeyText(1, "Ctrl+Alt+S", c.startOk);
        tip.SetHotKeyText(0, "Ctrl+Alt+P", c.pauseOk);
        tip.Relayout();
        EXPECT_EQ(tip.rect(), c.place);
        EXPECT_TRUE(tip.isVisible());
        EXPECT_TRUE(tip.isTopmost());
        Drain();  // the lines are filled by the strip's own message
        const Json::Value dump = Dump(tip);
        EXPECT_EQ(Control(dump, "AllConflict")["shown"].asBool(), c.notice);
        EXPECT_EQ(Control(dump, "RecordStart")["shown"].asBool(), !c.notice);
        EXPECT_EQ(Control(dump, "RecordPause")["attributes"]["font"].asString(), c.font);
        EXPECT_EQ(NumberAttribute(Control(dump, "vlayout_background"), "width"), c.place.width);
        if (c.notice) continue;
        const Json::Value start = Control(dump, "RecordStartContent");
        EXPECT_EQ(start["text"].asString(), c.startContent);
        EXPECT_EQ(start["attributes"]["textcolor"].asString(), c.startColor);
        EXPECT_EQ(NumberAttribute(start, "width"), c.startWidth);
        EXPECT_EQ(Control(dump, "RecordStart")["text"].asString(), "开始/结束录制");
        EXPECT_EQ(Control(dump, "RecordPause")["text"].asString(), "暂停/继续录制");
    }
}

TEST_F(HotKeyTipUIWndTest, CloseOnlyHidesIt) {
    HotKeyTipUIWnd tip(96);
    tip.SetHotKeyText(1, "Ctrl+Alt+S", true);
    tip.SetHotKeyText(0, "Ctrl+Alt+P", true);
    tip.Relayout();
    tip.post(platform::WM_CLOSE);
    Drain();
    EXPECT_TRUE(tip.exists());
    EXPECT_FALSE(tip.isVisible());
    tip.SetHotKeyText(0, "Ctrl+Alt+P", false);  // a failed registration empties the text
    tip.Relayout();
    Drain();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.rect().width, 560);
    EXPECT_EQ(Control(tip, "RecordPauseContent")["text"].asString(), "快捷键冲突，请到设置中修改");
}

}  // namespace

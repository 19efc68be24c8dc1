#include <Poco/JSON/Parser.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <thread>

#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "platform/window/Keys.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestFolders.h"

namespace {

using platform::Rect;
using platform::ui::Control;
using platform::ui::Notification;
using platform::ui::SkinFiles;
using platform::ui::UIWindow;

// The example window: records what reaches it.
class SampleWindow : public UIWindow {
public:
    explicit SampleWindow(std::string file = "SampleUI.xml") : _file(std::move(file)) {}
    std::vector<std::string> clicks;
    std::vector<std::string> selectionChanges;
    int buttonUps = 0;
    int inits = 0;
    bool caption(int x, int y) const { return isCaption(x, y); }

protected:
    std::string windowClassName() const override { return "SampleWnd"; }
    std::string skinFile() const override { return _file; }
    void initWindow() override {
        ++inits;
        if (Control* hint = findControl("hint")) hint->setText("ready");
    }
    void notify(Notification& n) override {
        if (n.type == "selectchanged") selectionChanges.push_back(n.sender->name());
        UIWindow::notify(n);
    }
    void onClick(Notification& n) override { clicks.push_back(n.sender->name()); }
    std::unique_ptr<Control> createControl(const std::string& type) override {
        if (type == "RowList") return std::make_unique<Control>(type, Control::Arrange::Vertical);
        return nullptr;
    }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam w, platform::LParam l) override {
        if (id == platform::WM_LBUTTONUP) ++buttonUps;  // raw mouse messages come first, as the toolbar needs
        return UIWindow::handleMessage(id, w, l);
    }

private:
    std::string _file;
};

class UIWindowTest : public ::testing::Test {
protected:
    void SetUp() override { SkinFiles::setInstanceFolder(lumo::test::SourceDir() / "platform/ui/tests"); }
    void TearDown() override {
        if (window.exists()) window.destroy();
        SkinFiles::setInstanceFolder({});
    }
    SampleWindow window;
};

TEST_F(UIWindowTest, LayoutGivesEveryNamedControlItsPlace) {
    window.create(0, "样例窗口");
    EXPECT_EQ(window.rect(), (Rect{0, 0, 200, 160}));
    EXPECT_EQ(window.inits, 1);
    struct Case {
        const char* name;
        Rect place;
    } cases[] = {
        {"body", {0, 0, 200, 160}},      {"titlebar", {5, 5, 190, 20}},   {"title", {5, 5, 170, 20}},
        {"btn_close", {175, 5, 20, 20}}, {"choices", {5, 29, 190, 30}},   {"mic", {5, 29, 73, 30}},
        {"mix", {80, 29, 73, 30}},       {"captions", {155, 29, 40, 30}}, {"rest", {5, 63, 190, 28}},
        {"hint", {5, 63, 190, 28}},      {"start", {15, 68, 50, 20}},     {"pages", {105, 63, 90, 28}},
        {"page1", {105, 63, 90, 28}},    {"rows", {5, 95, 190, 60}},
    };
    for (const auto& c : cases) {
        Control* control = window.findControl(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->rect(), c.place) << c.name;
    }
    EXPECT_FALSE(window.findControl("page0")->isShown()) << "a tab shows its selected page only";
}

// The layout's caption ("0,0,0,20") moves the window, but not where a
// control takes the click.
// The second click of a quick pair comes as WM_LBUTTONDBLCLK and clicks too.
TEST_F(UIWindowTest, ADoubleClickClicksTwice) {
    window.create(0, "样例窗口");
    const platform::LParam point = platform::MakePointParam(30, 78);  // "start"
    window.send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
    window.send(platform::WM_LBUTTONUP, 0, point);
    window.send(platform::WM_LBUTTONDBLCLK, platform::MK_LBUTTON, point);
    window.send(platform::WM_LBUTTONUP, 0, point);
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"start", "start"}));
}

TEST_F(UIWindowTest, TheCaptionAreaLeavesOutWhatTakesClicks) {
    window.create(0, "样例窗口");
    const struct {
        int x, y;
        bool caption;
    } cases[] = {{0, 0, true}, {50, 10, true}, {199, 19, true}, {180, 10, false}, {50, 20, false}, {50, 100, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(window.caption(c.x, c.y), c.caption) << c.x << "," << c.y;
    }
}

TEST_F(UIWindowTest, AttributesOfTheFileAndItsDefaultsAreKept) {
    window.create(0, "样例窗口");
    Control* close = window.findControl("btn_close");
    EXPECT_EQ(close->toolTip(), "关闭");
    EXPECT_EQ(close->attribute("normalimage"), "S20/close.png");
    EXPECT_EQ(close->attribute("textcolor"), "#FF333333") << "from the Default element";
    EXPECT_EQ(window.windowAttribute("caption"), "0,0,0,20");
    EXPECT_EQ(window.findControl("hint")->text(), "ready") << "initWindow ran after the layout was built";
    EXPECT_TRUE(window.findControl("mic")->isSelected());
}

TEST_F(UIWindowTest, ClicksReachTheNotifyHandlerAsTheLibraryWouldSendThem) {
    window.create(0, "样例窗口");
    EXPECT_TRUE(window.click("start"));
    EXPECT_TRUE(window.click("btn_close"));
    EXPECT_TRUE(window.click("hint"));  // a label takes no click
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"start", "btn_close"}));
    EXPECT_EQ(window.buttonUps, 3);

    window.findControl("start")->setEnabled(false);
    EXPECT_TRUE(window.click("start"));
    window.findControl("btn_close")->setVisible(false);
    EXPECT_FALSE(window.click("btn_close"));
    EXPECT_FALSE(window.click("nosuchcontrol"));
    EXPECT_EQ(window.clicks.size(), 2u) << "disabled and hidden controls take no click";
}

// The tip of a control shows once the pointer rested on it, below the
// pointer; leaving the control or pressing a button takes it away, and no
// timer runs while the pointer does nothing.
TEST_F(UIWindowTest, AToolTipShowsAfterThePointerRestsAndGoesOnLeaveAndPress) {
    window.create(0, "样例窗口");
    window.setRect({300, 200, 200, 160});
    window.show();
    const auto timers = [&] { return window.dumpState(); };
    const auto tipShown = [&] { return window.toolTip() != nullptr && window.toolTip()->isVisible(); };
    const platform::LParam onClose = platform::MakePointParam(185, 15);

    window.send(platform::WM_MOUSEMOVE, 0, onClose);
    EXPECT_FALSE(tipShown()) << "not before the pointer rested";
    EXPECT_NE(timers().find("\":500"), std::string::npos) << "the delay runs";
    ASSERT_TRUE(lumo::test::Pump(tipShown));
    EXPECT_EQ(window.toolTip()->text(), "关闭");
    EXPECT_EQ(window.toolTip()->rect().x, 300 + 185);
    EXPECT_GT(window.toolTip()->rect().y, 200 + 15) << "below the pointer";
    EXPECT_EQ(window.toolTip()->className(), "ToolTip");
    EXPECT_EQ(timers().find("\":500"), std::string::npos) << "nothing runs while the tip shows";
    // Raised, the window keeps its tip above it.
    window.setTopmost(true);
    const auto order = platform::Window::zOrder();
    const auto at = [&](platform::WindowHandle h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    EXPECT_LT(at(window.toolTip()->handle()), at(window.handle()));

    // Onto a control without a tip, and back.
    window.send(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(30, 78));
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(timers().find("\":500"), std::string::npos);
    window.send(platform::WM_MOUSEMOVE, 0, onClose);
    ASSERT_TRUE(lumo::test::Pump(tipShown));
    window.send(platform::WM_MOUSELEAVE);
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(timers().find("\":500"), std::string::npos);

    // A press ends the tip until the pointer reaches another control.
    window.send(platform::WM_MOUSEMOVE, 0, onClose);
    ASSERT_TRUE(lumo::test::Pump(tipShown));
    window.send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, onClose);
    window.send(platform::WM_LBUTTONUP, 0, onClose);
    window.send(platform::WM_MOUSEMOVE, 0, platform::MakePointParam(186, 16));
    EXPECT_FALSE(tipShown());
    EXPECT_EQ(timers().find("\":500"), std::string::npos);
}

TEST(ToolTipPlace, TheTipStaysOnThePointersMonitor) {
    const Rect monitor{1920, 0, 1920, 1080};
    struct Case {
        int x, y;
        double scale;
        Rect place;
    } cases[] = {
        {2000, 500, 1, {2000, 520, 80, 24}},         // below the pointer
        {2000, 500, 2, {2000, 540, 80, 24}},         // by a scaled pointer's height
        {3830, 500, 1, {3840 - 80, 520, 80, 24}},    // moved left at the right edge
        {2000, 1070, 1, {2000, 1070 - 24, 80, 24}},  // above the pointer at the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ui::ToolTipWnd::Place(c.x, c.y, 80, 24, monitor, c.scale), c.place) << c.x << "," << c.y;
    }
}

TEST_F(UIWindowTest, OptionsOfAGroupSelectOneCheckBoxesToggle) {
    window.create(0, "样例窗口");
    window.click("mix");
    EXPECT_TRUE(window.findControl("mix")->isSelected());
    EXPECT_FALSE(window.findControl("mic")->isSelected());
    window.click("mix");
    EXPECT_TRUE(window.findControl("mix")->isSelected()) << "a grouped option stays selected";
    window.click("captions");
    window.click("captions");
    EXPECT_FALSE(window.findControl("captions")->isSelected());
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"mix", "mix", "captions", "captions"}));
    EXPECT_EQ(window.selectionChanges, (std::vector<std::string>{"mix", "captions", "captions"}));
}

TEST_F(UIWindowTest, StateChangesMoveTheLayout) {
    window.create(0, "样例窗口");
    window.findControl("titlebar")->setVisible(false);
    EXPECT_EQ(window.findControl("choices")->rect(), (Rect{5, 5, 190, 30}));
    EXPECT_EQ(window.findControl("rest")->rect(), (Rect{5, 39, 190, 52}));
    window.findControl("rows")->setFixedHeight(30);
    window.resizeClient(300, 160);
    EXPECT_EQ(window.findControl("rows")->rect(), (Rect{5, 125, 290, 30}));
    window.findControl("pages")->selectItem(0);
    EXPECT_TRUE(window.findControl("page0")->isShown());
    EXPECT_FALSE(window.findControl("page1")->isShown());
    EXPECT_EQ(window.controlAt(150, 50), window.findControl("page0"));
}

TEST_F(UIWindowTest, PartLayoutsBuildRowsWithTheWindowsOwnTypes) {
    window.create(0, "样例窗口");
    Control* rows = window.findControl("rows");
    for (const char* lesson : {"/data/one", "/data/two"}) {
        auto row = window.buildPart("SampleRow.xml");
        row->find("rowtext")->setText(lesson);
        row->find("cancel")->setUserData(lesson);
        rows->add(std::move(row), 0);  // at the top
    }
    ASSERT_EQ(rows->children().size(), 2u);
    EXPECT_EQ(rows->children()[0]->find("rowtext")->text(), "/data/two");
    Control* lowerCancel = window.controlAt(180, 120);
    ASSERT_NE(lowerCancel, nullptr);
    EXPECT_EQ(lowerCancel->userData(), "/data/one");
    window.send(platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(180, 120));
    window.send(platform::WM_LBUTTONUP, 0, platform::MakePointParam(180, 120));
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"cancel"}));
    rows->removeAll();
    EXPECT_EQ(window.findControl("cancel"), nullptr);
}

// 30 rows of 20 pixels in a view of 120 (the rows' numbers in their user data).
TEST_F(UIWindowTest, AScrollingListMovesByWheelLinesAndItsBarAndTheHitTestFollows) {
    SampleWindow scrolling("ScrollList.xml");
    scrolling.create(0, "滚动");
    Control* list = scrolling.findControl("scroller");
    for (int i = 29; i >= 0; --i) {
        auto row = scrolling.buildPart("SampleRow.xml");
        row->find("cancel")->setUserData(std::to_string(i));
        list->add(std::move(row), 0);
    }
    const auto rowAt = [&](int y) {
        Control* hit = scrolling.controlAt(180, y);
        return hit != nullptr && hit->name() == "cancel" ? hit->userData() : std::string("-");
    };
    EXPECT_EQ(list->scrollRange(), 30 * 20 - 120);
    EXPECT_EQ(list->viewRect(), (Rect{0, 20, 190, 120}));
    EXPECT_EQ(list->scrollTrack(), (Rect{190, 20, 10, 120}));
    EXPECT_EQ(list->scrollThumb(), (Rect{190, 20, 10, 24})) << "the visible share: 120 of 600";
    EXPECT_EQ(rowAt(30), "0");

    const auto wheel = [&](int notches) {
        const auto delta = static_cast<std::uint16_t>(notches * platform::WHEEL_DELTA);
        scrolling.send(platform::WM_MOUSEWHEEL, static_cast<platform::WParam>(delta) << 16,
                       platform::MakePointParam(100, 60));  // the screen's point; the window is at 0,0
    };
    wheel(-3);
    EXPECT_EQ(list->scrollPos(), 60);
    EXPECT_EQ(rowAt(30), "3") << "a click goes to the row shown there";
    EXPECT_EQ(rowAt(10), "-") << "the title is not covered by the scrolled rows";
    wheel(1);
    EXPECT_EQ(list->scrollPos(), 40);
    wheel(-100);
    EXPECT_EQ(list->scrollPos(), 480) << "it stops at the end";

    // The thumb held and moved back to the top; the track below it pages.
    const Rect thumb = list->scrollThumb();
    const int y = thumb.y + thumb.height / 2;
    scrolling.send(platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(195, y));
    EXPECT_EQ(scrolling.draggedThumb(), list);
    scrolling.send(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MakePointParam(195, y - 48));
    EXPECT_EQ(list->scrollPos(), 240);
    scrolling.send(platform::WM_MOUSEMOVE, platform::MK_LBUTTON, platform::MakePointParam(195, y - 200));
    scrolling.send(platform::WM_LBUTTONUP, 0, platform::MakePointParam(195, y - 200));
    EXPECT_EQ(list->scrollPos(), 0);
    EXPECT_EQ(scrolling.draggedThumb(), nullptr);
    scrolling.send(platform::WM_LBUTTONDOWN, 0, platform::MakePointParam(195, 130));
    scrolling.send(platform::WM_LBUTTONUP, 0, platform::MakePointParam(195, 130));
    EXPECT_EQ(list->scrollPos(), 120);
    EXPECT_TRUE(scrolling.clicks.empty());

    const std::string dump = scrolling.dumpState();
    EXPECT_NE(dump.find(R"("scroll":{"pos":120,"range":480})"), std::string::npos) << dump;
    scrolling.destroy();
}

TEST_F(UIWindowTest, ScaleVariantIsChosenByFileNameAndFallsBackToTheBase) {
    EXPECT_EQ(SkinFiles::variantName("FloatUI.xml", SkinFiles::scaleStepSuffix(2)), "FloatUI@2X.xml");
    EXPECT_EQ(SkinFiles::variantName("menu.xml", SkinFiles::dpiBandSuffix(144)), "menu@15X.xml");
    EXPECT_EQ(SkinFiles::imageSuffix(SkinFiles::dpiBandSuffix(200)), "@25x");
    struct Band {
        int dpi;
        const char* suffix;
    } bands[] = {{95, ""},     {96, ""},     {97, "@15X"},  {144, "@15X"},
                 {145, "@2X"}, {192, "@2X"}, {240, "@25X"}, {241, "@3X"}};
    for (const auto& b : bands) EXPECT_EQ(SkinFiles::dpiBandSuffix(b.dpi), b.suffix) << b.dpi;
    struct Scale {
        const char* file;
        double scale;
    } scales[] = {{"menu.xml", 1},       {"FloatUI@15X.xml", 1.5}, {"rename@2x.xml", 2}, {"FloatUI@2X_Sub.xml", 2},
                  {"menu@25X.xml", 2.5}, {"CheckItem@3X.xml", 3},  {"odd@.xml", 1}};
    for (const auto& s : scales) EXPECT_EQ(SkinFiles::layoutScale(s.file), s.scale) << s.file;

    SampleWindow doubled(SkinFiles::variantName("SampleUI.xml", "@2X"));
    doubled.create(0, "doubled");
    EXPECT_EQ(doubled.rect(), (Rect{0, 0, 400, 320}));
    EXPECT_EQ(doubled.findControl("start")->rect(), (Rect{30, 136, 100, 40}));
    doubled.destroy();

    SampleWindow tripled(SkinFiles::variantName("SampleUI.xml", "@3X"));
    tripled.create(0, "tripled");
    EXPECT_EQ(tripled.rect(), (Rect{0, 0, 200, 160})) << "no @3X file: the base layout";
    tripled.destroy();
}

TEST_F(UIWindowTest, DumpShowsTheWindowAndEveryControl) {
    window.create(0, "样例窗口");
    window.show(true);
    window.findControl("start")->setTag(5);
    Poco::JSON::Parser parser;
    auto state = parser.parse(window.dumpState()).extract<Poco::JSON::Object::Ptr>();
    auto info = state->getObject("window");
    EXPECT_EQ(info->getValue<std::string>("class"), "SampleWnd");
    EXPECT_EQ(info->getValue<std::string>("title"), "样例窗口");
    EXPECT_TRUE(info->getValue<bool>("visible"));
    EXPECT_EQ(info->getValue<int>("width"), 200);

    auto body = state->getObject("root");
    EXPECT_EQ(body->getValue<std::string>("name"), "body");
    auto rest = body->getArray("children")->getObject(2);
    auto start = rest->getArray("children")->getObject(1);
    EXPECT_EQ(start->getValue<std::string>("type"), "Button");
    EXPECT_EQ(start->getObject("attributes")->getValue<std::string>("text"), "开始");
    EXPECT_EQ(start->getValue<int>("x"), 15);
    EXPECT_EQ(start->getValue<int>("tag"), 5);
    EXPECT_TRUE(start->getValue<bool>("shown"));
    auto page0 = rest->getArray("children")->getObject(2)->getArray("children")->getObject(0);
    EXPECT_FALSE(page0->getValue<bool>("shown"));
}

// Every control carries its name, text, image, whether visible, enabled
// and shown, and its place, whatever the layout file spelled out.
TEST_F(UIWindowTest, DumpGivesEveryControlsTextImageStateAndPlace) {
    window.create(0, "样例窗口");
    window.findControl("hint")->setBkImage("hint_bk.png");
    window.findControl("start")->setEnabled(false);
    window.findControl("btn_close")->setVisible(false);
    Poco::JSON::Parser parser;
    auto state = parser.parse(window.dumpState()).extract<Poco::JSON::Object::Ptr>();
    EXPECT_FALSE(state->getObject("window")->getValue<bool>("topmost"));
    EXPECT_EQ(state->getObject("window")->getObject("attributes")->getValue<std::string>("caption"), "0,0,0,20");

    std::map<std::string, Poco::JSON::Object::Ptr> controls;
    std::vector<Poco::JSON::Object::Ptr> pending{state->getObject("root")};
    while (!pending.empty()) {
        auto control = pending.back();
        pending.pop_back();
        for (const char* member :
             {"type", "name", "text", "image", "visible", "enabled", "shown", "x", "y", "width", "height"}) {
            EXPECT_TRUE(control->has(member)) << control->getValue<std::string>("name") << " lacks " << member;
        }
        controls[control->getValue<std::string>("name")] = control;
        if (auto children = control->getArray("children")) {
            for (std::size_t i = 0; i < children->size(); ++i) pending.push_back(children->getObject(i));
        }
    }
    EXPECT_EQ(controls.size(), 15u) << "every control of the layout";
    struct Case {
        const char* name;
        const char* text;
        const char* image;
        bool visible, enabled, shown;
        Rect place;
    } cases[] = {
        {"title", "样例", "", true, true, true, {5, 5, 190, 20}},
        {"btn_close", "", "S20/close.png", false, true, false, {0, 0, 0, 0}},  // hidden: no place
        {"hint", "ready", "hint_bk.png", true, true, true, {5, 63, 190, 28}},
        {"start", "开始", "", true, false, true, {15, 68, 50, 20}},
        {"page0", "一", "", true, true, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(controls.count(c.name)) << c.name;
        const auto& control = controls[c.name];
        EXPECT_EQ(control->getValue<std::string>("text"), c.text) << c.name;
        EXPECT_EQ(control->getValue<std::string>("image"), c.image) << c.name;
        EXPECT_EQ(control->getValue<bool>("visible"), c.visible) << c.name;
        EXPECT_EQ(control->getValue<bool>("enabled"), c.enabled) << c.name;
        EXPECT_EQ(control->getValue<bool>("shown"), c.shown) << c.name;
        const Rect place{control->getValue<int>("x"), control->getValue<int>("y"), control->getValue<int>("width"),
                         control->getValue<int>("height")};
        EXPECT_EQ(place, c.place) << c.name;
    }
}

// A tool on another thread clicks through the window's own thread, once per
// request, and reads the dump the same way.
TEST_F(UIWindowTest, ClicksAndDumpsOfOtherThreadsRunOnTheWindowsThread) {
    std::promise<platform::WindowHandle> created;
    std::thread owner([&] {
        window.create(0, "样例窗口");
        created.set_value(window.handle());
        int quitCode = 0;
        platform::MessageQueue::current().runUntil([&] { return !window.exists(); }, quitCode);
    });
    const auto handle = created.get_future().get();
    bool clicked = false;
    EXPECT_EQ(platform::Window::clickOn(handle, "start", clicked), platform::SendStatus::Ok);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(platform::Window::clickOn(handle, "nosuchcontrol", clicked), platform::SendStatus::Ok);
    EXPECT_FALSE(clicked);
    std::string json;
    ASSERT_EQ(platform::Window::dumpOf(handle, json), platform::SendStatus::Ok);
    EXPECT_NE(json.find(R"("name":"start")"), std::string::npos) << json;
    window.close();
    owner.join();
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"start"}));
}

TEST_F(UIWindowTest, BadLayoutsGiveAClearErrorAndNoWindow) {
    for (const char* file : {"Broken.xml", "LeafWithChild.xml", "Missing.xml"}) {
        SampleWindow bad(file);
        EXPECT_THROW(bad.create(0, "bad"), platform::ui::LayoutError) << file;
        EXPECT_FALSE(bad.exists()) << file;
        EXPECT_EQ(platform::Window::findByTitle("bad"), 0u) << file;
    }
    SampleWindow unknown("Unknown.xml");
    unknown.create(0, "unknown");
    Control* gauge = unknown.findControl("gauge");
    ASSERT_NE(gauge, nullptr) << "an unknown type is kept";
    EXPECT_EQ(gauge->type(), "FancyGauge");
    EXPECT_EQ(gauge->attribute("value"), "3");
    EXPECT_NE(unknown.findControl("inside"), nullptr);
    unknown.destroy();
}

}  // namespace

// Text entry in an Edit by the messages the keyboard gives: a click gives
// it the focus and places the caret, keys move the caret and the selection
// and edit the text, which keeps to the layout's "maxchar".
class EditEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkinFiles::setInstanceFolder(lumo::test::SourceDir() / "platform/ui/tests");
        window.create(0, "编辑");
        edit = window.findControl("name");
        const Rect place = edit->rect();
        window.send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON,
                    platform::MakePointParam(place.x + place.width - 2, place.y + 5));
        window.send(platform::WM_LBUTTONUP, 0, platform::MakePointParam(place.x + place.width - 2, place.y + 5));
    }
    void TearDown() override {
        platform::SetHeldModifiers(0);
        if (window.exists()) window.destroy();
        SkinFiles::setInstanceFolder({});
    }
    // One WM_CHAR per code point, as the display gives them.
    void Type(const std::string& text) {
        for (std::size_t i = 0; i < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            window.send(platform::WM_CHAR, c, 1);
            i += length;
        }
    }
    void Key(platform::WParam key, unsigned modifiers = 0) {
        platform::SetHeldModifiers(modifiers);
        window.send(platform::WM_KEYDOWN, key, 1);
        platform::SetHeldModifiers(0);
    }
    SampleWindow window{"EditUI.xml"};
    Control* edit = nullptr;
};

TEST_F(EditEntryTest, KeysEditTheFocusedFieldWithinItsLimit) {
    ASSERT_EQ(window.focusedControl(), edit);
    Type("a+b");
    EXPECT_EQ(edit->text(), "a+b");
    struct Step {
        platform::WParam key;
        unsigned modifiers;
        const char* typed;
        const char* text;
        std::size_t caret;
        std::size_t anchor;
    } steps[] = {
        {platform::VK_LEFT, 0, "", "a+b", 2, 2},
        {platform::VK_BACK, 0, "", "ab", 1, 1},
        {platform::VK_HOME, 0, "x", "xab", 1, 1},
        {platform::VK_DELETE, 0, "", "xb", 1, 1},
        {platform::VK_END, platform::kNativeShift, "", "xb", 2, 1},
        {platform::VK_LEFT, platform::kNativeShift, "", "xb", 1, 1},
        {platform::VK_HOME, platform::kNativeShift, "yz", "yzb", 2, 2},
        {platform::VK_RIGHT, platform::kNativeShift, "", "yzb", 3, 2},
        {platform::VK_BACK, 0, "一二三四五六七八九", "yz一二三四五六", 20, 20},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        Key(s.key, s.modifiers);
        Type(s.typed);
        EXPECT_EQ(edit->text(), s.text);
        EXPECT_EQ(window.editBox().caret(), s.caret);
        EXPECT_EQ(window.editBox().anchor(), s.anchor);
    }
    // Control characters come with their keys and type nothing.
    window.send(platform::WM_CHAR, 0x16, 1);
    window.send(platform::WM_CHAR, '\r', 1);
    EXPECT_EQ(edit->text(), "yz一二三四五六");
}

// Tab and Shift+Tab move the focus round the fields and buttons that take
// it, in the layout's order (not a disabled or hidden one, nor a label); a
// focused button takes Space and Enter as a click, a focused field types.
TEST(TabOrderTest, TabMovesTheFocusRoundTheFieldsAndButtons) {
    SkinFiles::setInstanceFolder(lumo::test::SourceDir() / "platform/ui/tests");
    SampleWindow window{"TabUI.xml"};
    window.create(0, "Tab");
    auto key = [&](platform::WParam k, unsigned modifiers = 0) {
        platform::SetHeldModifiers(modifiers);
        window.send(platform::WM_KEYDOWN, k, 1);
        platform::SetHeldModifiers(0);
    };
    auto focused = [&] { return window.focusedControl() != nullptr ? window.focusedControl()->name() : "(none)"; };
    struct Step {
        unsigned modifiers;
        const char* focus;
    } steps[] = {
        {0, "first"},
        {0, "ok"},
        {0, "second"},
        {0, "choice"},
        {0, "first"},
        {platform::kNativeShift, "choice"},
        {platform::kNativeShift, "second"},
        {platform::kNativeShift, "ok"},
    };
    for (const Step& s : steps) {
        key(platform::VK_TAB, s.modifiers);
        EXPECT_EQ(focused(), s.focus);
    }
    key(platform::VK_SPACE);
    key(platform::VK_RETURN);
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"ok", "ok"}));
    key(platform::VK_TAB);
    window.send(platform::WM_CHAR, 'x', 1);
    window.send(platform::WM_CHAR, '\t', 1);
    EXPECT_EQ(window.findControl("second")->text(), "x");
    key(platform::VK_SPACE);
    EXPECT_EQ(window.clicks.size(), 2u) << "a field takes no click from Space";
    key(platform::VK_TAB, platform::kNativeControl);
    EXPECT_EQ(focused(), "second") << "Ctrl+Tab is not Tab";
    window.destroy();
    SkinFiles::setInstanceFolder({});
}

TEST_F(EditEntryTest, CopyCutAndPasteGoThroughTheClipboard) {
    Type("abcdef");
    Key(platform::VK_LEFT, platform::kNativeShift);
    Key(platform::VK_LEFT, platform::kNativeShift);
    Key('C', platform::kNativeControl);
    EXPECT_EQ(platform::WindowBackend::forProcess().clipboardText(), "ef");
    Key('X', platform::kNativeControl);
    EXPECT_EQ(edit->text(), "abcd");
    Key(platform::VK_HOME);
    Key('V', platform::kNativeControl);
    EXPECT_EQ(edit->text(), "efabcd");
    // A pasted text gives its first line, as much as the limit leaves room for.
    platform::WindowBackend::forProcess().setClipboardText("123456\nnext");
    Key('V', platform::kNativeControl);
    EXPECT_EQ(edit->text(), "ef12abcd");
}

TEST_F(EditEntryTest, AClickElsewhereTakesTheKeysAway) {
    Type("ab");
    ASSERT_TRUE(window.click("ok"));
    EXPECT_EQ(window.focusedControl(), window.findControl("ok"));
    Type("cd");
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_EQ(window.clicks, (std::vector<std::string>{"ok"}));
}

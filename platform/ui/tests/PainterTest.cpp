#include <cairo.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <optional>

#include "platform/gfx/ImageCache.h"
#include "platform/ui/MenuWnd.h"
#include "platform/ui/Painter.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TestFolders.h"

namespace {

using platform::MakePointParam;
using platform::Rect;
using platform::gfx::Canvas;
using platform::gfx::Color;
using platform::gfx::ImageCache;
using platform::ui::Control;
using platform::ui::SkinFiles;
using platform::ui::UIWindow;

// A window of the real skin, painted into a buffer of its own.
class SkinWindow : public UIWindow {
public:
    explicit SkinWindow(std::string file) : _file(std::move(file)) {}
    ~SkinWindow() override {
        if (exists()) destroy();
    }

    std::unique_ptr<Canvas> paintAll() { return paintArea(Rect{0, 0, rect().width, rect().height}); }
    std::unique_ptr<Canvas> paintArea(const Rect& dirty) {
        auto canvas = std::make_unique<Canvas>(rect().width, rect().height);
        paint(canvas->target(), dirty);
        return canvas;
    }
    // Paints again over a picture already painted.
    void paintOver(Canvas& canvas, const Rect& dirty) { paint(canvas.target(), dirty); }
    Json::Value dump() const {
        Json::Value state;
        describe(state);
        return state;
    }

protected:
    std::string windowClassName() const override { return "PaintProbe"; }
    std::string skinFile() const override { return _file; }

private:
    std::string _file;
};

// A menu of the real skin, sized by its items as the program shows it.
class SkinMenu : public platform::ui::MenuWnd {
public:
    using MenuWnd::MenuWnd;
    ~SkinMenu() override {
        if (exists()) destroy();
    }
    std::unique_ptr<Canvas> paintAll() {
        auto canvas = std::make_unique<Canvas>(rect().width, rect().height);
        paint(canvas->target(), Rect{0, 0, rect().width, rect().height});
        return canvas;
    }
};

// A decoded skin image drawn 1:1 on a canvas of its size, to read its pixels.
std::unique_ptr<Canvas> ImageCopy(const std::string& file) {
    auto image = ImageCache::shared().load(lumo::test::SourceDir() / "skin" / file);
    EXPECT_TRUE(image) << file;
    if (!image) return std::make_unique<Canvas>(1, 1);
    auto copy = std::make_unique<Canvas>(image->width(), image->height());
    copy->drawImage(*image, Rect{0, 0, image->width(), image->height()}, platform::gfx::ImageForm{file, {}, {}, 255});
    return copy;
}

// The control's entry in a dump.
Json::Value DumpEntry(const Json::Value& node, const std::string& name) {
    if (node["name"].asString() == name) return node;
    for (const auto& child : node["children"]) {
        Json::Value found = DumpEntry(child, name);
        if (!found.isNull()) return found;
    }
    return Json::Value();
}

// Channels within `tolerance` (alpha blending rounds).
bool Near(Color a, Color b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a.argb >> shift) & 0xFF), cb = static_cast<int>((b.argb >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// How many pixels of the area differ from `color`.
int PixelsApartFrom(const Canvas& canvas, const Rect& area, Color color) {
    int apart = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!Near(canvas.pixel(x, y), color, 8)) ++apart;
        }
    }
    return apart;
}

// Whether the area of the painting shows the image file's pixels from (ix, iy) on.
::testing::AssertionResult ShowsImage(const Canvas& canvas, const Rect& area, const std::string& file, int ix = 0,
                                      int iy = 0) {
    const auto image = ImageCopy(file);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const Color painted = canvas.pixel(area.x + x, area.y + y), expected = image->pixel(ix + x, iy + y);
            if (!Near(painted, expected, 3)) {
                return ::testing::AssertionFailure() << file << " at " << x << "," << y << ": painted " << std::hex
                                                     << painted.argb << ", image " << expected.argb;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override { SkinFiles::setInstanceFolder(lumo::test::SourceDir()); }
    void TearDown() override { SkinFiles::setInstanceFolder({}); }
};

TEST_F(PainterTest, BackgroundColoursAndImagesAtTheirPlaces) {
    SkinWindow box("toast.xml");
    box.create(0, "提示");
    auto picture = box.paintAll();
    EXPECT_EQ(picture->pixel(200, 2), Color{0xFF2B2F3A}) << "the title bar's colour";
    EXPECT_EQ(picture->pixel(200, 80), Color{0xFFFFFFFF}) << "the box's white below it";

    // The toolbar's ball: its picture, and the panel's translucent colour.
    SkinWindow bar("FloatUI.xml");
    bar.create(0, "FloatUIWnd");
    auto ball = bar.paintAll();
    EXPECT_TRUE(ShowsImage(*ball, Rect{2, 2, 46, 56}, "S20/logo_bk.png", 2, 2));
    bar.resizeClient(50, 300);
    bar.findControl("processrelate")->setVisible(true);
    bar.findControl("processbk")->setVisible(true);
    bar.findControl("uisingle")->setVisible(false);
    auto panel = bar.paintAll();
    EXPECT_TRUE(Near(panel->pixel(25, 260), Color{0xE62B2F3A})) << std::hex << panel->pixel(25, 260).argb;
    EXPECT_EQ(panel->pixel(25, 100).argb >> 24, 0u) << "the empty part above the panel stays transparent";
}

TEST_F(PainterTest, RoundCornersOfTheWindowAreLeftTransparent) {
    SkinWindow bar("FloatUI@3X.xml");  // roundcorner="12,12"
    bar.create(0, "FloatUIWnd");
    bar.root()->setAttribute("bkcolor", "#FFFFFFFF");
    auto picture = bar.paintAll();
    const int w = picture->width(), h = picture->height();
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        EXPECT_EQ(picture->pixel(x, y).argb >> 24, 0u) << "corner pixel " << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{w / 2, 0}, {0, h / 2}, {w - 1, h / 2}, {w / 2, h - 1}, {6, 6}}) {
        EXPECT_EQ(picture->pixel(x, y).argb >> 24, 0xFFu) << "edge pixel " << x << "," << y;
    }
    // Painting a part again that crosses a corner gives the same corner pixels.
    bar.paintOver(*picture, Rect{3, 3, 10, 10});
    bar.paintOver(*picture, Rect{0, 0, 5, 5});
    auto whole = bar.paintAll();
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) EXPECT_EQ(picture->pixel(x, y), whole->pixel(x, y)) << x << "," << y;
    }
}

TEST_F(PainterTest, VisibleTextHasGlyphsInsideItsRectangleOnly) {
    SkinWindow box("toast.xml");
    box.create(0, "提示");
    box.findControl("MessageText")->setText("确定要结束录制吗？录制的内容将保存到本地缓存目录。");
    auto picture = box.paintAll();
    const Rect title = box.findControl("MessageTitle")->rect();
    EXPECT_GT(PixelsApartFrom(*picture, title, Color{0xFF2B2F3A}), 30) << "the white \"提示\" on the title bar";
    const Rect text = box.findControl("MessageText")->rect();
    EXPECT_GT(PixelsApartFrom(*picture, text, Color{0xFFFFFFFF}), 200);
    // Between the text and the buttons lies only the white of the box.
    EXPECT_EQ(PixelsApartFrom(*picture, Rect{0, text.y + text.height, 360, 6}, Color{0xFFFFFFFF}), 0);

    // A label with a Font entry takes its size: the three fonts of the hot-key strip.
    SkinWindow tip("hottip.xml");
    tip.create(0, "hottip");
    std::vector<int> heights;
    for (const char* font : {"0", "1", "2"}) {
        Control* label = tip.findControl("RecordStart");
        label->setAttribute("font", font);
        label->setAttribute("textcolor", "#FFFF0000");
        auto painted = tip.paintAll();
        const Rect r = label->rect();
        int top = r.height, bottom = -1;
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                const Color c = painted->pixel(r.x + x, r.y + y);
                if (((c.argb >> 16) & 0xFF) > 200 && (c.argb & 0xFF) < 100) top = std::min(top, y), bottom = y;
            }
        }
        heights.push_back(bottom - top);
    }
    EXPECT_LT(heights[0], heights[1]) << "font 1 is larger than font 0 (cut at the label's 20 pixels)";
}

TEST_F(PainterTest, AHiddenControlLeavesItsAreaToWhatLiesUnderIt) {
    SkinWindow guide("guardtip.xml");
    guide.create(0, "guide");
    const Rect button = guide.findControl("iknow")->rect();
    const Color underneath{0xF22B2F3A};  // the hint's own background
    EXPECT_GT(PixelsApartFrom(*guide.paintAll(), button, underneath), 20);
    guide.findControl("iknow")->setVisible(false);
    EXPECT_EQ(PixelsApartFrom(*guide.paintAll(), button, underneath), 0);

    SkinWindow box("toast.xml");
    box.create(0, "提示");

    // Only the dirty rectangle is painted: what lies outside it is kept.
    auto picture = box.paintAll();
    box.findControl("msgtitlebar")->setAttribute("bkcolor", "#FF00FF00");
    box.paintOver(*picture, Rect{0, 0, 10, 10});
    EXPECT_EQ(picture->pixel(5, 5), Color{0xFF00FF00});
    EXPECT_EQ(picture->pixel(200, 2), Color{0xFF2B2F3A});
}

// A window's bottom layer (its root's, or that of the first control drawn
// when those above draw nothing) replaces the buffer's old pixels where it
// sets them all (a colour of any opacity, a picture whose cells fill its place)
// instead of a clear under it; where it does not, the old pixels are
// cleared first. Either way nothing of the old pixels shows.
TEST_F(PainterTest, WhatTheBufferHeldBeforeNeverShowsThrough) {
    struct Case {
        const char* layout;
        const char* attribute;  // set on the root; none when empty
        const char* value;
    } cases[] = {
        {"CaptionWnd.xml", "", ""},  // a translucent colour
        {"tip.xml", "", ""},
        {"hottip.xml", "", ""},  // a nine-slice picture
        {"StartTip.xml", "", ""},
        {"FloatUI_Sub.xml", "", ""},
        {"FloatUI.xml", "", ""},  // the ball's picture under a root that draws nothing
        {"FloatUI.xml", "text", "x"},
        {"FloatUI.xml", "bkcolor", "#40FF0000"},
        {"hottip.xml", "bkimage", "file='S20\\hottip.png' fade='128'"},
        {"hottip.xml", "bkimage", "file='S20\\hottip.png' source='0,0,40,40' corner='20,20,20,20'"},
        {"tip.xml", "borderround", "12,12"},
        {"tip.xml", "bkcolor2", "#40FF0000"},
        {"tip.xml", "visible", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.attribute + "=" + c.value);
        SkinWindow window(c.layout);
        window.create(0, "probe");
        if (*c.attribute != 0) window.root()->setAttribute(c.attribute, c.value);
        auto fresh = window.paintAll();
        const Rect all{0, 0, fresh->width(), fresh->height()};
        for (const Rect& dirty : {all, Rect{3, 2, all.width / 2, all.height - 4}}) {
            Canvas used(all.width, all.height);
            used.fill(all, Color{0xFFFF00FF});
            window.paintOver(used, dirty);
            int apart = 0;
            for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
                for (int x = dirty.x; x < dirty.x + dirty.width; ++x) apart += used.pixel(x, y) != fresh->pixel(x, y);
            }
            EXPECT_EQ(apart, 0) << "pixels of the old buffer in " << dirty.width << "x" << dirty.height;
        }
    }
}

// A colour is not laid under the rows a child laying an opaque colour over
// the full width paints again (a dialog's white under its title bar).
// Wherever the child lets it through (translucent, round, hidden,
// narrower) it is laid; the old buffer never shows and a change of the
// child is drawn over the picture it changes.
TEST_F(PainterTest, AColourIsSkippedOnlyUnderAChildThatHidesIt) {
    constexpr Color kWhite{0xFFFFFFFF}, kTitle{0xFF2B2F3A};
    struct Case {
        const char* layout;
        const char* child;
        const char* attribute;  // set on the child after the first paint; none when empty
        const char* value;
        std::optional<Color> laidAtCorner;  // the colour over the root's white at the child's (2, 2)
    } cases[] = {
        {"rename.xml", "renametitle", "", "", kTitle},
        {"update.xml", "updatetitle", "bkcolor", "#FF0080FF", Color{0xFF0080FF}},
        {"toast.xml", "msgtitlebar", "bkcolor", "#802B2F3A", Color{0x802B2F3A}},
        {"releaseUpdateWnd.xml", "releasetitle", "bkcolor", "#002B2F3A", Color{0}},
        {"rename.xml", "renametitle", "visible", "false", Color{0}},
        {"rename.xml", "renametitle", "borderround", "12,12", std::nullopt},
        {"rename.xml", "renametitle", "bkcolor2", "#80FF0000", std::nullopt},
        {"rename.xml", "renametitle", "width", "200", kTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.attribute + "=" + c.value);
        for (const bool whole : {true, false}) {
            SkinWindow window(c.layout);
            window.create(0, "probe");
            const Rect all{0, 0, window.rect().width, window.rect().height};
            const Rect dirty = whole ? all : Rect{3, 20, all.width / 2, all.height - 24};
            Canvas used(all.width, all.height);
            used.fill(all, Color{0xFFFF00FF});
            Control* child = window.findControl(c.child);
            window.paintOver(used, all);
            if (*c.attribute != 0) child->setAttribute(c.attribute, c.value);
            window.paintOver(used, dirty);
            const auto fresh = window.paintAll();
            int apart = 0;
            for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
                for (int x = dirty.x; x < dirty.x + dirty.width; ++x) apart += used.pixel(x, y) != fresh->pixel(x, y);
            }
            EXPECT_EQ(apart, 0) << "pixels of the old buffer in " << dirty.width << "x" << dirty.height;
            if (!c.laidAtCorner || !whole) continue;
            Canvas expected(1, 1);
            expected.fill(Rect{0, 0, 1, 1}, kWhite);
            expected.fill(Rect{0, 0, 1, 1}, *c.laidAtCorner);
            const Rect place = child->rect();
            EXPECT_EQ(used.pixel(place.x + 2, place.y + 2), expected.pixel(0, 0));
        }
    }
}

TEST_F(PainterTest, NineSliceCornersKeepTheirSize) {
    SkinWindow tip("hottip.xml");
    tip.create(0, "hottip");
    tip.resizeClient(480, 100);  // the 40 pixels of the picture stretched to 100
    auto picture = tip.paintAll();
    EXPECT_TRUE(ShowsImage(*picture, Rect{0, 80, 20, 20}, "S20/hottip.png", 0, 20)) << "bottom-left corner";
    EXPECT_TRUE(ShowsImage(*picture, Rect{460, 80, 20, 20}, "S20/hottip.png", 460, 20)) << "bottom-right corner";
    EXPECT_TRUE(ShowsImage(*picture, Rect{460, 0, 20, 20}, "S20/hottip.png", 460, 0)) << "top-right corner";
    EXPECT_TRUE(ShowsImage(*picture, Rect{100, 99, 300, 1}, "S20/hottip.png", 100, 39)) << "the bottom edge";
}

TEST_F(PainterTest, PointerStatesShowHotAndPushedImages) {
    SkinWindow bar("FloatUI.xml");
    bar.create(0, "FloatUIWnd");
    bar.resizeClient(50, 300);
    Control* zm = bar.findControl("zmtype");
    zm->setVisible(true);
    bar.findControl("uisingle")->setVisible(false);  // the ball's picture would lie under the button
    zm->setAttribute("pushedimage", "S20/record_pausebtn.png");
    const Rect place = zm->rect();
    const auto point = MakePointParam(place.x + 15, place.y + 15);
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zm.png"));
    bar.takeDamage();

    bar.send(platform::WM_MOUSEMOVE, 0, point);
    EXPECT_EQ(bar.takeDamage(), std::vector<Rect>{place}) << "only the control that turned hot";
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zm_h.png"));
    EXPECT_TRUE(DumpEntry(bar.dump()["root"], "zmtype")["hot"].asBool());

    bar.send(platform::WM_LBUTTONDOWN, 0, point);
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/record_pausebtn.png"));
    EXPECT_TRUE(DumpEntry(bar.dump()["root"], "zmtype")["pushed"].asBool());
    bar.send(platform::WM_MOUSEMOVE, 0, MakePointParam(25, 280));
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zm.png")) << "held and moved off: neither hot nor pushed";
    bar.send(platform::WM_MOUSEMOVE, 0, point);
    bar.send(platform::WM_LBUTTONUP, 0, point);
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zm_h.png")) << "released, the pointer still on it";
    EXPECT_FALSE(DumpEntry(bar.dump()["root"], "zmtype")["pushed"].asBool());

    bar.send(platform::WM_MOUSELEAVE);
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zm.png"));
    EXPECT_FALSE(DumpEntry(bar.dump()["root"], "zmtype")["hot"].asBool());

    zm->setEnabled(false);
    zm->setAttribute("disabledimage", "S20/zmt.png");
    bar.send(platform::WM_MOUSEMOVE, 0, point);
    EXPECT_TRUE(ShowsImage(*bar.paintAll(), place, "S20/zmt.png"));
}

TEST_F(PainterTest, ChangesDamageTheControlOrRelayTheWindow) {
    SkinWindow box("toast.xml");
    box.create(0, "提示");
    box.paintAll();
    box.takeDamage();
    Control* text = box.findControl("MessageText");
    text->setText("磁盘空间不足");
    text->setAttribute("textcolor", "#FFFF0000");
    EXPECT_EQ(box.takeDamage(), std::vector<Rect>{text->rect()}) << "text and colour: the control's rectangle";
    auto picture = box.paintAll();
    int red = 0;
    const Rect r = text->rect();
    for (int y = r.y; y < r.y + r.height; ++y) {
        for (int x = r.x; x < r.x + r.width; ++x) {
            const Color c = picture->pixel(x, y);
            red += ((c.argb >> 16) & 0xFF) > 200 && ((c.argb >> 8) & 0xFF) < 120 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 10) << "the new colour parsed after the change";

    box.findControl("cancel_btn")->setVisible(false);
    EXPECT_EQ(box.takeDamage(), (std::vector<Rect>{Rect{0, 0, 360, 180}})) << "visibility lays the window out";
    box.findControl("msgbuttons")->setAttribute("inset", "100,6,16,10");
    EXPECT_EQ(box.takeDamage(), (std::vector<Rect>{Rect{0, 0, 360, 180}}));

    box.findControl("cancel_btn")->setText("关闭");
    EXPECT_TRUE(box.takeDamage().empty()) << "a hidden control's text shows nowhere";
}

TEST_F(PainterTest, ProgressShowsItsForeImageUpToItsValue) {
    SkinWindow box("releaseUpdateWnd.xml");
    box.create(0, "update");
    Control* bar = box.findControl("Progress");
    ASSERT_NE(bar, nullptr);
    bar->setVisible(true);
    bar->setAttribute("value", "25");
    auto picture = box.paintAll();
    const Rect r = bar->rect();
    ASSERT_GT(r.width, 40);
    // The skin's bar: blue where filled, the light grey track beyond.
    EXPECT_EQ(picture->pixel(r.x + r.width / 8, r.y + r.height / 2), Color{0xFF52C6F9}) << "filled";
    EXPECT_EQ(picture->pixel(r.x + r.width / 2, r.y + r.height / 2), Color{0xFFDDDDDD}) << "not yet filled";
    bar->setAttribute("bkimage", "");
    bar->setAttribute("bkcolor", "#FF0000FF");
    bar->setAttribute("foreimage", "S20/hottip.png");
    picture = box.paintAll();
    EXPECT_NE(picture->pixel(r.x + r.width / 8, r.y + r.height / 2), Color{0xFF0000FF}) << "filled";
    EXPECT_EQ(picture->pixel(r.x + r.width / 2, r.y + r.height / 2), Color{0xFF0000FF}) << "not yet filled";
}

// An upload row's bar at every scale: blue up to the value, the grey track beyond.
TEST_F(PainterTest, TheUploadRowShowsItsProgressAtEveryScale) {
    for (const char* suffix : {"", "@15X", "@2X", "@25X", "@3X"}) {
        const std::string file = std::string("Item_load") + suffix + ".xml";
        SCOPED_TRACE(file);
        SkinWindow row(file);
        row.create(0, "row");
        const double scale = SkinFiles::layoutScale(file);
        row.resizeClient(static_cast<int>(600 * scale), static_cast<int>(64 * scale));
        Control* bar = row.findControl("progress");
        ASSERT_NE(bar, nullptr);
        bar->setAttribute("value", "50");
        auto picture = row.paintAll();
        const Rect r = bar->rect();
        ASSERT_GT(r.width, 100);
        EXPECT_EQ(picture->pixel(r.x + r.width / 4, r.y + r.height / 2), Color{0xFF52C6F9}) << "filled";
        EXPECT_EQ(picture->pixel(r.x + r.width * 3 / 4, r.y + r.height / 2), Color{0xFFDDDDDD}) << "not yet filled";
    }
}

// The painted picture of every layout of the skin, at every scale it has:
// each builds and paints; with LUMO_SCREENSHOT_DIR set the pictures are
// written there as PNG for a reviewer.
TEST_F(PainterTest, EveryLayoutOfTheSkinPaints) {
    const char* folder = std::getenv("LUMO_SCREENSHOT_DIR");
    int layouts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lumo::test::SourceDir() / "skin")) {
        if (entry.path().extension() != ".xml") continue;
        const std::string file = entry.path().filename().string();
        std::unique_ptr<Canvas> picture;
        if (file.starts_with("menu")) {
            SkinMenu menu(file);
            menu.Init(0, 0, 0, SkinMenu::kLeft | SkinMenu::kTop);
            picture = menu.paintAll();
        } else {
            SkinWindow window(file);
            window.create(0, entry.path().stem().string());
            Control* root = window.root();
            // Part layouts (list rows) have no Window size: their own, else a row's.
            const int width = window.rect().width > 0  ? window.rect().width
                              : root->fixedWidth() > 0 ? root->fixedWidth()
                                                       : 400;
            const int height = window.rect().height > 0  ? window.rect().height
                               : root->fixedHeight() > 0 ? root->fixedHeight()
                                                         : 60;
            window.resizeClient(width, height);
            picture = window.paintAll();
        }
        ++layouts;
        if (folder != nullptr) {
            std::filesystem::create_directories(folder);
            EXPECT_TRUE(picture->writePng(std::filesystem::path(folder) / (entry.path().stem().string() + ".png")));
        }
    }
    EXPECT_GE(layouts, 40);
}

}  // namespace

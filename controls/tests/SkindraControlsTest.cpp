// The owner-drawn controls on a window of our own: pictures composed into a surface
// as the window paints them, resources written as real image files.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "controls/skindra/BitmapRegion.h"
#include "controls/skindra/LinkButton.h"
#include "controls/skindra/PngButton.h"
#include "controls/skindra/Resources.h"
#include "controls/skindra/SkinPicture.h"
#include "controls/skindra/SliderButton.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace skindra;

// Writes an image resource: BGR(A) pixels of one colour with an optional square of
// another at (x, y).
void WriteImage(const std::filesystem::path& file, int w, int h, cv::Scalar fill, cv::Rect square = {},
                cv::Scalar squareColour = {}, int channels = 3) {
    cv::Mat image(h, w, channels == 4 ? CV_8UC4 : CV_8UC3, fill);
    if (square.area() > 0) image(square).setTo(squareColour);
    ASSERT_TRUE(cv::imwrite(file.string(), image));
}

// A window that shows its controls on a surface; it remembers what it is told.
class Window : public Control, public ControlHost {
public:
    Window(int w, int h, Pixel background) : surface(w, h, background), _background(background) {
        CreateTop(this, 1, {0, 0, w, h});
    }
    void invalidate(const Rect&) override { dirty = true; }
    void setCursor(Cursor c) override { cursor = c; }
    void OnCommand(int id) override { commands.push_back(id); }
    std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        notices.push_back({message, wParam, lParam});
        return 1;
    }
    // Paints the window's background, then its controls.
    void paint() {
        FillRect(surface, surface.bounds(), _background);
        paintTree({&surface, 0, 0});
        dirty = false;
    }

    struct Notice {
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool operator==(const Notice&) const = default;
    };
    Bitmap surface;
    bool dirty = false;
    Cursor cursor = Cursor::Arrow;
    std::vector<int> commands;
    std::vector<Notice> notices;

private:
    Pixel _background;
};

class SkindraTest : public ::testing::Test {
protected:
    SkindraTest()
        : folder(lumo::test::TestRoot() / "res"), module((std::filesystem::create_directories(folder), folder)) {}

    std::filesystem::path folder;
    ModuleStateScope module;
};

constexpr Pixel kGrey = 0xFF808080;

TEST_F(SkindraTest, ASkinButtonShowsItsHoverImageOnlyAfterTheHoverNoticeAndNotWhilePressed) {
    // Normal: red with a black square; hover: green.
    WriteImage(folder / "11.bmp", 40, 20, {0, 0, 255}, {10, 5, 10, 10}, {0, 0, 0});
    WriteImage(folder / "12.bmp", 40, 20, {0, 255, 0});
    Window window(100, 50, kGrey);
    CSkinButton button;
    button.Create(&window, 7, {30, 10, 90, 40});
    button.Init(11, 12, "tip");
    ControlInput input([&] { return std::vector<Control*>{&window}; });

    window.paint();
    EXPECT_EQ(0xFFFF0000, window.surface.at(31, 11));
    EXPECT_EQ(kGrey, window.surface.at(45, 20)) << "black shows the background";

    button.OnMouseMove(5, 5);
    window.paint();
    EXPECT_EQ(0xFFFF0000, window.surface.at(31, 11)) << "a move alone is no hover";
    button.OnMouseHover();
    window.paint();
    EXPECT_EQ(0xFF00FF00, window.surface.at(31, 11));

    ASSERT_TRUE(input.mouseMove(35, 15));
    ASSERT_TRUE(input.leftDown(35, 15));
    window.paint();
    EXPECT_EQ(0xFFFF0000, window.surface.at(31, 11)) << "pressed shows the normal image";
    ASSERT_TRUE(input.leftUp(35, 15));
    EXPECT_EQ(std::vector<int>{7}, window.commands);
    window.paint();
    EXPECT_EQ(0xFF00FF00, window.surface.at(31, 11));

    input.mouseMove(5, 45);
    window.paint();
    EXPECT_EQ(0xFFFF0000, window.surface.at(31, 11)) << "the leave notice ends the hover";
}

TEST_F(SkindraTest, SkinButtonsFitTheirBitmapShareItAndSetTheHandCursorForNone) {
    WriteImage(folder / "21.bmp", 25, 25, {255, 0, 0});
    Window window(100, 50, kGrey);
    CSkinButton a, b;
    a.Create(&window, 1, {0, 0, 10, 10});
    b.Create(&window, 2, {50, 0, 60, 10});
    a.Init(21, 21, "");
    b.Init(21, 21, "");
    EXPECT_EQ(1, a.SetBitmap(21, 21));
    EXPECT_EQ((Rect{0, 0, 25, 25}), a.windowRect());
    window.paint();
    EXPECT_EQ(0xFF0000FF, window.surface.at(5, 5));
    EXPECT_EQ(0xFF0000FF, window.surface.at(55, 5)) << "both controls draw the same bitmap";

    EXPECT_EQ(0, a.SetButtonCursor(std::nullopt));
    EXPECT_TRUE(a.OnSetCursor());
    EXPECT_EQ(Cursor::Hand, window.cursor);
    EXPECT_EQ(1, a.SetButtonCursor(Cursor::SizeAll));
    a.OnSetCursor();
    EXPECT_EQ(Cursor::SizeAll, window.cursor);
}

TEST_F(SkindraTest, AMissingBitmapIsLoggedAndTheControlKeepsWhatWasDrawn) {
    Window window(40, 40, kGrey);
    CStaticPic picture;
    picture.Create(&window, 1, {0, 0, 20, 20});
    picture.Init(99, 99, "");
    window.paint();  // logs "LoadBitmap加载位图失败!" and draws the background only
    EXPECT_EQ(kGrey, window.surface.at(5, 5));
    EXPECT_EQ(0u, picture.loadedBitmapId());
}

struct RegionCase {
    const char* name;
    Pixel pixel;           // the bitmap's one colour but for a 2 x 2 square of 0xFF102030
    COLORREF transparent;  // in the caller's order
    COLORREF tolerance;
    bool pixelTransparent;  // whether the rest of the bitmap is left out
};

TEST(BitmapToRegion, TransparencyByRangeInTheStoredColourOrder) {
    const RegionCase cases[] = {
        {"exact, stored order", 0xFF0000FF, RGB(255, 0, 0), RGB(0, 0, 0), true},
        {"the caller's red is not the pixel's red", 0xFFFF0000, RGB(255, 0, 0), RGB(0, 0, 0), false},
        {"inside the tolerance", 0xFF050A0F, RGB(10, 5, 0), RGB(10, 10, 10), true},
        {"just above the tolerance", 0xFF050A15, RGB(10, 5, 0), RGB(10, 10, 10), false},
        {"high end held at 255", 0xFFFFFFFF, RGB(250, 250, 250), RGB(100, 100, 100), true},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap(8, 6, c.pixel);
        FillRect(bitmap, {2, 3, 4, 5}, 0xFF102030);
        const auto region = BitmapToRegion(&bitmap, c.transparent, c.tolerance);
        ASSERT_NE(nullptr, region);
        EXPECT_TRUE(region->contains(2, 3));
        EXPECT_TRUE(region->contains(3, 4));
        EXPECT_EQ(!c.pixelTransparent, region->contains(0, 0));
        EXPECT_EQ(!c.pixelTransparent, region->contains(7, 5));
        if (c.pixelTransparent) {
            EXPECT_EQ((Rect{2, 3, 4, 5}), region->bounds());
        }
    }
    EXPECT_EQ(nullptr, BitmapToRegion(nullptr, 0, 0));
}

TEST(BitmapToRegion, ABitmapOfManyRunsKeepsThemAll) {
    // Every other pixel opaque: 100 runs a row, 3000 runs in all.
    Bitmap bitmap(200, 30, 0xFF000000);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; x += 2) bitmap.set(x, y, 0xFFFFFFFF);
    const auto region = BitmapToRegion(&bitmap, RGB(0, 0, 0), RGB(0, 0, 0));
    ASSERT_NE(nullptr, region);
    EXPECT_EQ(3000u, region->rects().size());
    EXPECT_TRUE(region->contains(198, 29));
    EXPECT_FALSE(region->contains(199, 29));
    EXPECT_EQ((Rect{0, 0, 199, 30}), region->bounds());
}

TEST_F(SkindraTest, TheSliderClampsAndTellsTheWindowTwoLevelsUp) {
    WriteImage(folder / "31.bmp", 6, 10, {255, 255, 255});
    Window window(200, 40, kGrey);
    Control panel;
    panel.Create(&window, 2, {0, 0, 200, 40});
    CSliderButton slider;
    slider.Create(&panel, 3, {0, 10, 100, 20});
    slider.InitCtrl(31, "volume", 50, 2000, 9);

    slider.SetCurPos(80);
    EXPECT_EQ(50, slider.GetCurPos());
    EXPECT_EQ(1, slider.MaxTest());
    window.paint();
    EXPECT_EQ(0xFFFFFFFF, window.surface.at(99, 15)) << "the thumb at the right end";
    slider.SetCurPos(25);
    EXPECT_EQ(50, slider.pixelPosition());
    ControlInput input([&] { return std::vector<Control*>{&window}; });
    ASSERT_TRUE(input.leftDown(0, 15));
    EXPECT_EQ(0, slider.GetCurPos());
    EXPECT_EQ(1, slider.MinTest());
    const std::vector<Window::Notice> expected{{2000, 9, 50}, {2000, 9, 25}, {2000, 9, 0}};
    EXPECT_EQ(expected, window.notices);
    EXPECT_TRUE(window.commands.empty()) << "the slider is never pressed";

    slider.SetRatio(0.5f);
    EXPECT_EQ(25, slider.GetCurPos());
    EXPECT_FLOAT_EQ(0.5f, slider.GetRatio());
}

TEST_F(SkindraTest, ASliderWithoutRangeOrWidthStaysAtItsStart) {
    Window window(100, 40, kGrey);
    Control panel;
    panel.Create(&window, 2, {0, 0, 100, 40});
    CSliderButton noRange, noWidth;
    noRange.Create(&panel, 3, {0, 0, 100, 10});
    noRange.InitCtrl(31, "", 0, 0, 0);
    noWidth.Create(&panel, 4, {0, 20, 0, 30});
    noWidth.InitCtrl(31, "", 10, 0, 0);
    noRange.SetCurPos(5);
    EXPECT_EQ(0, noRange.GetCurPos());
    EXPECT_EQ(0, noRange.pixelPosition());
    EXPECT_FLOAT_EQ(0.0f, noRange.GetRatio());
    noRange.OnLButtonDown(40, 5);
    EXPECT_EQ(0, noRange.GetCurPos());
    noWidth.OnLButtonDown(0, 0);
    EXPECT_EQ(0, noWidth.GetCurPos());
    EXPECT_EQ(0, noRange.SendOwerMessage()) << "no notice message";
    EXPECT_TRUE(window.notices.empty());
}

TEST_F(SkindraTest, PngButtonStatesArePremultipliedAndShowTheParentWhereTransparent) {
    // Normal: blue at alpha 128 with an alpha 0 corner; hover green, pressed red, opaque.
    WriteImage(folder / "41.png", 20, 10, {255, 0, 0, 128}, {0, 0, 5, 5}, {0, 0, 0, 0}, 4);
    WriteImage(folder / "42.png", 20, 10, {0, 255, 0, 255}, {}, {}, 4);
    WriteImage(folder / "43.png", 20, 10, {0, 0, 255, 255}, {}, {}, 4);
    WriteImage(folder / "44.png", 20, 10, {9, 9, 9, 255}, {}, {}, 4);
    Window window(60, 30, 0xFF204060);
    CPngButton button;
    button.Create(&window, 5, {10, 10, 11, 11});
    button.SetImagePng(41u, 42u, 43u, 44u);
    EXPECT_EQ((Rect{10, 10, 30, 20}), button.windowRect());
    EXPECT_EQ(0x80000080u, button.image(1).at(10, 8)) << "blue 255 at alpha 128 is stored as 128";

    window.paint();
    EXPECT_EQ(0xFF204060, window.surface.at(11, 11)) << "alpha 0 shows the parent";
    EXPECT_EQ(0xFF0F1FAFu, window.surface.at(25, 15)) << "half blue over the parent";

    ControlInput input([&] { return std::vector<Control*>{&window}; });
    input.mouseMove(15, 15);
    window.paint();
    EXPECT_EQ(0xFF00FF00, window.surface.at(25, 15));
    input.leftDown(15, 15);
    window.paint();
    EXPECT_EQ(0xFFFF0000, window.surface.at(25, 15));
    input.leftUp(15, 15);
    EXPECT_EQ(std::vector<int>{5}, window.commands);

    // A missing resource keeps the image and the size.
    button.SetImagePng(77u, 78u);
    EXPECT_EQ((Rect{10, 10, 30, 20}), button.windowRect());
}

TEST_F(SkindraTest, APressedMouseEnteringAPngButtonDoesNotLightIt) {
    WriteImage(folder / "51.png", 20, 10, {255, 0, 0, 255}, {}, {}, 4);
    Window window(60, 30, kGrey);
    CPngButton button;
    button.Create(&window, 5, {10, 10, 30, 20});
    button.SetImagePng(51u, 51u);
    EXPECT_EQ(1, button.SetTransparentColor(RGB(255, 255, 255), 100, 200));
    ControlInput input([&] { return std::vector<Control*>{&window}; });
    ASSERT_TRUE(input.leftDown(12, 12));
    input.mouseMove(15, 15);
    EXPECT_FALSE(button.hovering());
    input.leftUp(15, 15);
    input.mouseMove(16, 15);
    EXPECT_TRUE(button.hovering());
    EXPECT_EQ(0, button.SetTransparentColor(RGB(255, 255, 255), 255, 0));
}

TEST_F(SkindraTest, ALinkButtonChangesColourAndFontUnderTheMouse) {
    Window window(120, 30, 0xFF000000);
    CLinkButton link;
    link.Create(&window, 9, {0, 0, 120, 30});
    link.Init("Link", "tip");
    EXPECT_EQ(RGB(0, 200, 0), link.currentColour()) << "before the first hover and leave";
    window.paint();
    bool green = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) green |= window.surface.at(x, y) == ToPixel(RGB(0, 200, 0));
    EXPECT_TRUE(green) << "the text in RGB(0, 200, 0)";
    EXPECT_EQ(0xFF000000, window.surface.at(2, 2)) << "white left out: the background shows";

    link.OnMouseHover();
    EXPECT_EQ(RGB(0, 0, 155), link.currentColour());
    EXPECT_EQ(14, link.font().height);
    EXPECT_TRUE(link.font().underline);
    link.EnableWindow(0);
    EXPECT_EQ(RGB(0, 0, 155), link.currentColour()) << "disabling changes the next leave's colour";
    link.OnMouseLeave();
    EXPECT_EQ(RGB(186, 148, 128), link.currentColour());
    EXPECT_EQ(12, link.font().height);
    EXPECT_TRUE(link.OnSetCursor());
    EXPECT_EQ(Cursor::Hand, window.cursor);
}

}  // namespace

// The change-driven captor, the cursor with its effects and the overlay text, drawn
// into grabbed pictures of a private Xvfb.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/XDamageCaptor.h"
#include "common/screen/XShmCaptor.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/capture/CursorOverlay.h"
#include "recorder/capture/CursorSettings.h"
#include "recorder/capture/CvxText.h"
#include "recorder/capture/IconImage.h"
#include "recorder/capture/ScreenGrab.h"
#include "recorder/tests/SquareCursor.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace scrivo {
namespace {

using lumo::screen::XDamageCaptor;
using lumo::screen::XShmCaptor;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A picture of our own to draw into, as the captors hand them out (BGRX).
struct Canvas {
    Canvas(int w, int h, uint32_t rgb = 0) : pixels(size_t(w) * h, rgb), image{nullptr, w, h, w * 4} {
        image.pixels = reinterpret_cast<uint8_t*>(pixels.data());
    }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * image.width + x] & 0xFFFFFF; }
    std::vector<uint32_t> pixels;
    GrabbedImage image;
};

uint32_t pixelAt(const GrabbedImage& image, int x, int y) {
    uint32_t value = 0;
    std::memcpy(&value, image.pixels + ptrdiff_t(y) * image.stride + x * 4, 4);
    return value & 0xFFFFFF;
}

// Writes a square icon of one colour (with alpha) through FFmpeg's ICO writer.
void writeIcon(const std::filesystem::path& path, int size, const char* color) {
    ASSERT_EQ(0, lumo::test::ChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           std::string("color=c=") + color + ":s=" + std::to_string(size) + "x" +
                                               std::to_string(size) + ",format=bgra",
                                           "-frames:v", "1", path.string()})
                     .wait(30000));
}

TEST(XDamageCaptorTest, GrabsOnlyWhatChangedAndSetsUpAgainForANewSize) {
    lumo::test::XvfbDisplay display(640, 480);
    display.fill(0, 0, 640, 480, kBlue);
    X11Connection connection;
    ASSERT_TRUE(XDamageCaptor::isAvailable(connection));
    auto shm = std::make_unique<XShmCaptor>(connection);
    ASSERT_TRUE(shm->probe());
    XDamageCaptor captor(connection, std::move(shm));
    EXPECT_STREQ("XDamage+XShm", captor.name());
    const Rect area{100, 100, 300, 200};
    GrabbedImage image;
    int size = -2;
    ASSERT_TRUE(captor.queryFrame(area, image, size));
    EXPECT_EQ(200 * 100 * 4, size) << "the first picture is always taken";
    EXPECT_EQ(kBlue, pixelAt(image, 10, 10));
    ASSERT_TRUE(captor.queryFrame(area, image, size));
    EXPECT_EQ(0, size) << "nothing changed";
    display.fill(400, 300, 50, 50, kRed);
    ASSERT_TRUE(captor.queryFrame(area, image, size));
    EXPECT_EQ(0, size) << "a change outside the area";
    display.fill(120, 110, 10, 10, kRed);
    ASSERT_TRUE(captor.queryFrame(area, image, size));
    EXPECT_EQ(200 * 100 * 4, size);
    EXPECT_EQ(kRed, pixelAt(image, 25, 15));
    EXPECT_EQ(kBlue, pixelAt(image, 10, 10));
    const Rect larger{0, 0, 640, 480};
    ASSERT_TRUE(captor.queryFrame(larger, image, size));
    EXPECT_EQ(-1, size) << "a new size sets the capture up again";
    ASSERT_TRUE(captor.queryFrame(larger, image, size));
    EXPECT_EQ(640 * 480 * 4, size);
    EXPECT_EQ(kRed, pixelAt(image, 420, 320));
}

TEST(IconImageTest, ReadsAnIconAndBlendsItByItsAlpha) {
    const std::filesystem::path path = lumo::test::TestRoot() / "half.ico";
    writeIcon(path, 32, "0x00FF00@0.5");
    const std::optional<IconImage> icon = loadIcon(path);
    ASSERT_TRUE(icon);
    EXPECT_EQ(32, icon->width);
    EXPECT_EQ(32, icon->height);
    EXPECT_EQ(16, icon->hotX);
    Canvas canvas(40, 40, kRed);
    drawIcon(canvas.image, *icon, 20, 20, 64, 64);  // stretched, and cut at the edges
    const uint32_t mixed = canvas.at(30, 30);
    EXPECT_NEAR(0x80, int(mixed >> 16), 3);
    EXPECT_NEAR(0x80, int((mixed >> 8) & 0xFF), 3);
    EXPECT_EQ(kRed, canvas.at(19, 30));
    EXPECT_FALSE(loadIcon(lumo::test::TestRoot() / "missing.ico"));
}

TEST(IconImageTest, TheShippedEffectsAreReadable) {
    const auto folder = lumo::test::SourceDir() / "recorder" / "mouseeffect";
    std::vector<std::string> names{"highlight.ico"};
    for (int i = 0; i < CursorOverlay::kClickFrames; ++i) {
        names.push_back("clickEffect_L" + std::to_string(i) + ".ico");
        names.push_back("clickEffect_R" + std::to_string(i) + ".ico");
    }
    for (const std::string& name : names) {
        const std::optional<IconImage> icon = loadIcon(folder / name);
        ASSERT_TRUE(icon) << name;
        EXPECT_EQ(48, icon->width) << name;
        EXPECT_EQ(24, icon->hotX) << name;
    }
}

class CursorOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHostProgramFolder(lumo::test::TestRoot());
        std::filesystem::create_directories(lumo::test::TestRoot() / "mouseeffect");
        setSwitches(0, 0, 0, 100);
        CursorSettings::instance().lastClickMessage = 0;
        CursorSettings::instance().clickFrameIndex = 0;
    }
    void TearDown() override {
        setSwitches(0, 0, 0, 100);
        CursorSettings::instance().lastClickMessage = 0;
        setHostProgramFolder({});
    }
    static void setSwitches(int mouse, int click, int light, int size) {
        CursorSettings& s = CursorSettings::instance();
        s.mouseShow = mouse;
        s.clickShow = click;
        s.lightShow = light;
        s.mouseSize = size;
    }
    void writeEffects() {
        const auto folder = lumo::test::TestRoot() / "mouseeffect";
        writeIcon(folder / "left.ico", 40, "0x00FF00");
        writeIcon(folder / "right.ico", 40, "0xFFFF00");
        for (int i = 0; i < CursorOverlay::kClickFrames; ++i) {
            std::filesystem::copy_file(folder / "left.ico", folder / ("clickEffect_L" + std::to_string(i) + ".ico"));
            std::filesystem::copy_file(folder / "right.ico", folder / ("clickEffect_R" + std::to_string(i) + ".ico"));
        }
        writeIcon(folder / "highlight.ico", 60, "0x0000FF");
    }

    void movePointer(int x, int y) {
        ASSERT_EQ(0, display_.run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}));
    }

    lumo::test::XvfbDisplay display_{640, 480};
};

// The pointer is scaled by the size setting and placed so that its scaled hot spot
// stays on the cursor's position.
TEST_F(CursorOverlayTest, DrawsThePointerScaledAroundItsHotSpot) {
    test::SquareCursor cursor(16, kRed, 4, 6);
    movePointer(320, 240);
    setSwitches(1, 0, 0, 200);
    X11Connection connection;
    CursorOverlay overlay(connection);
    Canvas canvas(640, 480);
    overlay.draw(canvas.image, 0, 0);
    // 32 x 32 from (320 - 8, 240 - 12).
    EXPECT_EQ(kRed, canvas.at(312, 228));
    EXPECT_EQ(kRed, canvas.at(343, 259));
    EXPECT_EQ(0u, canvas.at(311, 240));
    EXPECT_EQ(0u, canvas.at(344, 240));
    EXPECT_EQ(0u, canvas.at(320, 227));
    EXPECT_EQ(0u, canvas.at(320, 260));
    EXPECT_FALSE(overlay.changed()) << "nothing moved";
    movePointer(100, 100);
    EXPECT_TRUE(overlay.changed());

    // A picture whose top left is elsewhere on the screen draws it there.
    Canvas part(200, 200);
    overlay.draw(part.image, 50, 50);
    EXPECT_EQ(kRed, part.at(50 - 8, 50 - 12));
    setSwitches(0, 0, 0, 100);
    Canvas none(640, 480);
    CursorOverlay hidden(connection);
    hidden.draw(none.image, 0, 0);
    EXPECT_EQ(0u, none.at(100, 100)) << "pointer switched off";
}

TEST_F(CursorOverlayTest, AClickShowsTheRestOfTheSixPictureCycle) {
    writeEffects();
    test::SquareCursor cursor(8, kRed, 0, 0);
    movePointer(200, 200);
    setSwitches(1, 1, 1, 100);
    X11Connection connection;
    CursorOverlay overlay(connection);
    auto effectAt = [&](int x, int y) {
        Canvas canvas(640, 480);
        overlay.draw(canvas.image, 0, 0);
        return canvas.at(x, y);
    };
    // Without a click: the highlight (60 wide) around the hot spot.
    EXPECT_EQ(kBlue, effectAt(200 - 29, 200));
    CursorSettings& s = CursorSettings::instance();
    s.clickFrameIndex = 0;
    s.lastClickMessage = CursorOverlay::kLeftButtonDown;
    for (int picture = 0; picture < 6; ++picture) {
        EXPECT_EQ(kGreen, effectAt(200 - 19, 200)) << "left frame " << picture;
    }
    EXPECT_EQ(0, s.lastClickMessage.load());
    EXPECT_EQ(kBlue, effectAt(200 - 29, 200)) << "the highlight is back";
    // Reported late in the cycle: only what is left of it.
    s.clickFrameIndex = 5;
    s.lastClickMessage = CursorOverlay::kRightButtonUp;
    EXPECT_EQ(0xFFFF00u, effectAt(200 - 19, 200));
    EXPECT_EQ(kBlue, effectAt(200 - 29, 200));
    // A left button release shows nothing.
    s.lastClickMessage = 514;
    EXPECT_EQ(kBlue, effectAt(200 - 29, 200));
}

TEST_F(CursorOverlayTest, MissingEffectIconsDrawNothing) {
    test::SquareCursor cursor(8, kRed, 0, 0);
    movePointer(200, 200);
    setSwitches(0, 1, 1, 100);
    X11Connection connection;
    CursorOverlay overlay(connection);
    CursorSettings::instance().lastClickMessage = CursorOverlay::kLeftButtonDown;
    Canvas canvas(640, 480);
    overlay.draw(canvas.image, 0, 0);
    for (uint32_t pixel : canvas.pixels) {
        ASSERT_EQ(0u, pixel & 0xFFFFFF);
    }
}

TEST(CvxTextTest, SpacesAndGlyphsAdvanceBySizeAndRatios) {
    CvxText text(kFont);
    auto draw = [&](const char* line) {
        auto canvas = std::make_unique<Canvas>(300, 60);
        text.putText(&canvas->image, line, {10, 40}, TextScalar{{255, 255, 255, 0}});
        return canvas;
    };
    // The first column in which two drawings differ: where the text after the common
    // start begins.
    auto firstDifference = [](const Canvas& a, const Canvas& b) {
        for (int x = 0; x < 300; ++x) {
            for (int y = 0; y < 60; ++y) {
                if (a.at(x, y) != b.at(x, y)) {
                    return x;
                }
            }
        }
        return -1;
    };
    const auto nothing = draw("");
    const int alone = firstDifference(*nothing, *draw("I"));
    ASSERT_GE(alone, 10);
    // A space has no pixels: 20 x 0.5 + 20 x 0.1 = 12 pixels.
    EXPECT_EQ(alone + 12, firstDifference(*nothing, *draw(" I")));
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    FT_New_Face(library, kFont, 0, &face);
    FT_Set_Pixel_Sizes(face, 20, 0);
    FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
    const int glyphWidth = int(face->glyph->bitmap.width);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // A glyph advances by its bitmap's width and 20 x 0.1.
    EXPECT_EQ(alone + glyphWidth + 2, firstDifference(*draw("H"), *draw("HI")));
}

TEST(CvxTextTest, BlendsAtItsOpacityAndClipsAtTheEdges) {
    CvxText text(kFont);
    float half = 0.5f;
    text.setFont(nullptr, nullptr, nullptr, &half);
    Canvas canvas(100, 30);
    // Bytes are blue, green, red: white.
    EXPECT_EQ(4, text.putText(&canvas.image, "Wide", {70, 10}, TextScalar{{255, 255, 255, 0}}));
    int lit = 0;
    for (uint32_t pixel : canvas.pixels) {
        if ((pixel & 0xFFFFFF) != 0) {
            EXPECT_EQ(0x808080u, pixel & 0xFFFFFF);
            ++lit;
        }
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(-1, text.putText(nullptr, "x", {0, 0}, {}));
    EXPECT_EQ(-1, text.putText(&canvas.image, nullptr, {0, 0}, {}));
    // A character of two bytes is consumed whole and drawn once.
    EXPECT_EQ(int(std::strlen("é")), text.putText(&canvas.image, "é", {5, 25}, TextScalar{{0, 0, 255, 0}}));
    EXPECT_THROW(CvxText("/nonexistent/font.ttf"), std::runtime_error);
}

}  // namespace
}  // namespace scrivo

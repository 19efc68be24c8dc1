// Still pictures of a private X server painted with a known pattern, read
// back as the JPEG files they are.
// gtest before Xlib, whose None macro clashes with gtest's own None.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "service/core/ScreenCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace {

// Left half red, right half blue, a green block at the top left corner.
class ScreenCaptureTest : public testing::Test {
protected:
    void SetUp() override {
        display.fill(0, 0, 960, 1080, 0xFF0000);
        display.fill(960, 0, 960, 1080, 0x0000FF);
        display.fill(0, 0, 200, 100, 0x00FF00);
    }
    std::string Path(const std::string& name) const { return (lumo::test::TestRoot() / name).string(); }
    // The picture, after checking that the file is a JPEG whatever its name.
    static cv::Mat Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        unsigned char magic[2] = {};
        in.read(reinterpret_cast<char*>(magic), 2);
        EXPECT_TRUE(magic[0] == 0xFF && magic[1] == 0xD8) << path;
        return cv::imread(path, cv::IMREAD_COLOR);
    }
    // The colour near a point, as 0xRRGGBB with each channel rounded to 0 or 255.
    static std::uint32_t ColourAt(const cv::Mat& picture, int x, int y) {
        const cv::Vec3b bgr = picture.at<cv::Vec3b>(y, x);
        auto bit = [](int v) { return v > 127 ? 0xFFu : 0u; };
        return bit(bgr[2]) << 16 | bit(bgr[1]) << 8 | bit(bgr[0]);
    }

    lumo::test::XvfbDisplay display{1920, 1080};
};

struct AreaCase {
    const char* what;
    int monitor;
    bool half;
    int left, top, right, bottom;
    int width, height;
    std::uint32_t topLeft, bottomRight;
};

class CaptureAreas : public ScreenCaptureTest, public testing::WithParamInterface<AreaCase> {};

TEST_P(CaptureAreas, SizeAndPixels) {
    const AreaCase& c = GetParam();
    const std::string path = Path("20240303090507042.png");
    ASSERT_TRUE(CaptureScreen(path, c.monitor, false, c.half, c.left, c.top, c.right, c.bottom)) << c.what;
    const cv::Mat picture = Read(path);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.cols, c.width) << c.what;
    EXPECT_EQ(picture.rows, c.height) << c.what;
    EXPECT_EQ(ColourAt(picture, 4, 4), c.topLeft) << c.what;
    EXPECT_EQ(ColourAt(picture, picture.cols - 4, picture.rows - 4), c.bottomRight) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureAreas,
    testing::Values(AreaCase{"the first monitor at half size", 1, true, 0, 0, 0, 0, 960, 540, 0x00FF00, 0x0000FF},
                    AreaCase{"monitor 0 is the first", 0, false, 0, 0, 0, 0, 1920, 1080, 0x00FF00, 0x0000FF},
                    AreaCase{"an area at the screen's corner", 1, false, 0, 0, 800, 600, 800, 600, 0x00FF00, 0xFF0000},
                    AreaCase{"an area inside", 1, false, 1000, 200, 1801, 601, 801, 401, 0x0000FF, 0x0000FF},
                    AreaCase{"half of an odd width", 1, true, 900, 1, 1701, 201, 400, 100, 0xFF0000, 0x0000FF},
                    AreaCase{"an area past the screen is clipped", 1, false, 1800, 1000, 2400, 1400, 120, 80, 0x0000FF,
                             0x0000FF}));

TEST_F(ScreenCaptureTest, MonitorsAndTheSlideShow) {
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "left", "960/0x1080/0+0+0", "screen"}), 0);
    ASSERT_EQ(display.run({"xrandr", "--setmonitor", "right", "960/0x1080/0+960+0", "none"}), 0);
    const std::string path = Path("shot.jpg");
    auto captured = [&](int monitor, bool follow) {
        EXPECT_TRUE(CaptureScreen(path, monitor, follow, false));
        const cv::Mat picture = Read(path);
        EXPECT_EQ(picture.cols, 960);
        return ColourAt(picture, 400, 400);
    };
    const std::uint32_t first = captured(1, false);
    EXPECT_NE(captured(2, false), first);
    EXPECT_EQ(captured(3, false), first);  // no third monitor: the first

    // The slide show on the right monitor is found from either number (from
    // the left one's number onward, or failing that as the first monitor).
    Display* x = XOpenDisplay(display.name().c_str());
    ASSERT_NE(x, nullptr);
    const Window show = XCreateSimpleWindow(x, DefaultRootWindow(x), 1000, 100, 800, 600, 0, 0, 0);
    XClassHint hint{const_cast<char*>("slides"), const_cast<char*>(kSlideShowWindowClass)};
    XSetClassHint(x, show, &hint);
    XMapWindow(x, show);
    XSync(x, False);
    EXPECT_EQ(captured(1, true), 0x000000u);
    EXPECT_EQ(captured(2, true), 0x000000u);
    XDestroyWindow(x, show);
    XCloseDisplay(x);
}

TEST_F(ScreenCaptureTest, AFailedSaveLeavesNoFileAndSaysSo) {
    lumo::test::LogCapture log;
    const std::string path = Path("missing/folder/shot.png");
    EXPECT_FALSE(CaptureScreen(path, 1, false, false));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(log.contains("save png failed: " + path));
    EXPECT_FALSE(log.contains("save png sucess:"));
}

}  // namespace

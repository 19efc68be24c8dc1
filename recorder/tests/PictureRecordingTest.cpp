// Recordings through the exported interface of a private Xvfb: the mouse pointer with
// its size setting and click effect, the overlay text, and a screen that stands still
// and then changes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recorder/IRecordMp4.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/base/ServiceReporter.h"
#include "recorder/capture/CursorSettings.h"
#include "recorder/tests/SquareCursor.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace scrivo {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
constexpr int kFps = 20;

using Recorder = std::unique_ptr<IRecordMp4>;

class PictureRecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setHostProgramFolder(lumo::test::TestRoot());
        std::filesystem::create_directories(lumo::test::TestRoot() / "log");
        ServiceReporter::setPoster([](long) { return true; });
        display_.fill(0, 0, 640, 480, kBlack);
    }
    void TearDown() override {
        CursorSettings& s = CursorSettings::instance();
        s.mouseShow = s.clickShow = s.lightShow = 0;
        s.mouseSize = 100;
        s.lastClickMessage = 0;
        ServiceReporter::setPoster(nullptr);
        setHostProgramFolder({});
    }
    std::string file(const char* name) const { return (lumo::test::TestRoot() / name).string(); }

    lumo::test::XvfbDisplay display_{640, 480};
};

TEST_F(PictureRecordingTest, ThePointerSitsOnItsHotSpotAndAClickShowsWithinSixPictures) {
    const auto effects = lumo::test::TestRoot() / "mouseeffect";
    std::filesystem::create_directories(effects);
    const auto icon = effects / "green.ico";
    ASSERT_EQ(0, display_.run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                               "color=c=0x00FF00:s=40x40,format=bgra", "-frames:v", "1", icon.string()}));
    for (const char* side : {"L", "R"}) {
        for (int i = 0; i < 6; ++i) {
            std::filesystem::copy_file(icon,
                                       effects / ("clickEffect_" + std::string(side) + std::to_string(i) + ".ico"));
        }
    }
    test::SquareCursor cursor(16, kRed, 4, 6);
    ASSERT_EQ(0, display_.run({"xdotool", "mousemove", "320", "240"}));
    const std::string path = file("pointer.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setMouseShow(1, 1, 0, 200);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    const lumo::test::Moment started =
        lumo::test::RecordingStarted(path, lumo::test::TestRoot() / "log" / "record.log");
    std::this_thread::sleep_for(1500ms);
    // The host hears the button and hands it on.
    const lumo::test::Moment click = lumo::test::Moment::Around([&] {
        EXPECT_EQ(0, display_.run({"xdotool", "click", "1"}));
        recorder->setMouseClick(513);
    });
    const lumo::test::Span clickedAt = lumo::test::Span::Between(started, click);
    std::this_thread::sleep_for(1500ms);
    recorder->stop();
    recorder.reset();

    int pictures = 0, clicked = 0, runs = 0;
    bool inRun = false;
    double firstClick = -1, lastBeforeClick = -1;
    lumo::test::EachPicture(path, [&](const lumo::test::TimedPicture& p) {
        ++pictures;
        // Twice the 16-pixel cursor, hot spot (4, 6) scaled onto (320, 240): 312..343 x 228..259.
        EXPECT_TRUE(lumo::test::ColoursNear(p.at(316, 232), kRed)) << p.seconds;
        EXPECT_TRUE(lumo::test::ColoursNear(p.at(339, 255), kRed)) << p.seconds;
        EXPECT_TRUE(lumo::test::ColoursNear(p.at(348, 244), kBlack)) << p.seconds;
        EXPECT_TRUE(lumo::test::ColoursNear(p.at(330, 264), kBlack)) << p.seconds;
        // The click frames, 40 wide round the hot spot, show left of the pointer.
        const bool effect = lumo::test::ColoursNear(p.at(304, 244), kGreen);
        if (effect) {
            ++clicked;
            if (!inRun) {
                ++runs;
                if (firstClick < 0) {
                    firstClick = p.seconds;
                }
            }
        } else {
            EXPECT_TRUE(lumo::test::ColoursNear(p.at(304, 244), kBlack)) << p.seconds;
            if (firstClick < 0) {
                lastBeforeClick = p.seconds;
            }
        }
        inRun = effect;
        return true;
    });
    EXPECT_GE(pictures, int(3 * kFps * 0.2)) << "a stall";
    EXPECT_EQ(1, runs) << "one click, one run of frames";
    EXPECT_GE(clicked, 1);
    EXPECT_LE(clicked, 6);
    // A picture shows the screen as grabbed at or after its time in the file (the first
    // one excepted, grabbed as the clock starts): one without the effect, grabbed after
    // the click, would be a click shown late. The still screen's key frames stand in for
    // the pictures held. And the effect is not shown before the click: the loop reads its
    // clock just before it grabs, and a busy machine may hold it in between.
    EXPECT_LT(lastBeforeClick * 1000, clickedAt.most) << "the click was shown late";
    EXPECT_GT(firstClick * 1000, clickedAt.least - 300);
}

TEST_F(PictureRecordingTest, TheOverlayTextIsDrawnHalfOpaque) {
    static const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static const char* const kText = "Lesson 1";
    const std::string path = file("text.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setTextOverlay(kFont, kText, 20.5f, 60.9f, 255, 0, 0, 255);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(2s);
    recorder->stop();
    recorder.reset();
    int reddish = 0;
    lumo::test::EachPicture(path, [&](const lumo::test::TimedPicture& p) {
        if (p.seconds < 1.0) {
            return true;
        }
        for (int y = 30; y < 70; ++y) {
            for (int x = 10; x < 160; ++x) {
                const uint32_t c = p.at(x, y);
                reddish += lumo::test::ColoursNear(c, 0x800000, 40) ? 1 : 0;
                if (y <= 40 || y > 62 || x < 18) {
                    EXPECT_TRUE(lumo::test::ColoursNear(c, kBlack, 40)) << x << "," << y << " outside the text";
                }
            }
        }
        return false;
    });
    EXPECT_GT(reddish, 40) << "half of red over black";
}

// A still screen is not encoded again and again: its picture is shown for longer (the
// file's frame rate is variable), with a key frame at least every GOP (12 slots) so
// that seeking stays as fine; the pictures cover the whole recording, and a change
// shows from the slot it was made in.
TEST_F(PictureRecordingTest, AStillScreenIsHeldWithItsKeyFramesAndAChangeComesThrough) {
    constexpr double kSlot = 1.0 / kFps;
    constexpr double kGop = 12 * kSlot;
    const std::string path = file("still.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setOutputFile(path.c_str());
    recorder->start();
    const lumo::test::Moment started =
        lumo::test::RecordingStarted(path, lumo::test::TestRoot() / "log" / "record.log");
    std::this_thread::sleep_for(1500ms);
    const lumo::test::Moment change = lumo::test::Moment::Around([&] { display_.fill(100, 100, 200, 100, kWhite); });
    const lumo::test::Span changedAt = lumo::test::Span::Between(started, change);
    std::this_thread::sleep_for(1500ms);
    const lumo::test::Moment stop = lumo::test::Moment::Around([&] { recorder->stop(); });
    recorder.reset();

    EXPECT_TRUE(lumo::test::LastsAsRecorded(path, lumo::test::Span::Between(started, stop)));
    const lumo::test::MediaInfo info = lumo::test::Probe(path);
    const lumo::test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ("20/1", lumo::test::DeclaredFrameRate(path)) << "the capture rate stays the file's nominal rate";
    const std::vector<lumo::test::StoredPicture> pictures = lumo::test::StoredPictures(path);
    ASSERT_FALSE(pictures.empty());
    EXPECT_NEAR(0, pictures.front().seconds, 1e-3);
    EXPECT_TRUE(pictures.front().key);
    double keyAt = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const lumo::test::StoredPicture& p = pictures[i];
        EXPECT_GT(p.duration, 0) << p.seconds;
        EXPECT_NEAR(std::round(p.seconds * kFps), p.seconds * kFps, 1e-3) << p.seconds << " is off the frame grid";
        if (i + 1 < pictures.size()) {
            EXPECT_NEAR(p.seconds + p.duration, pictures[i + 1].seconds, 1e-3) << "a gap after " << p.seconds;
        }
        if (p.key) {
            EXPECT_LE(p.seconds - keyAt, kGop + 1e-3) << "key frames at " << keyAt << " and " << p.seconds;
            keyAt = p.seconds;
        }
    }
    EXPECT_LE(pictures.back().seconds - keyAt, kGop + 1e-3);
    const double end = pictures.back().seconds + pictures.back().duration;
    EXPECT_NEAR(video->duration, end, 0.01) << "the pictures cover the whole video";
    // The last picture is shown up to the stop's slot.
    EXPECT_TRUE(lumo::test::Span::Between(started, stop).Widened(0, 1000 * kSlot).Holds(end * 1000));
    EXPECT_LT(double(pictures.size()), end / kSlot / 3) << "the still screen was encoded slot after slot";

    double firstWhite = -1, lastBlack = -1;
    lumo::test::EachPicture(path, [&](const lumo::test::TimedPicture& p) {
        if (firstWhite < 0 && lumo::test::ColoursNear(p.at(200, 150), kWhite)) {
            firstWhite = p.seconds;
        }
        if (firstWhite < 0) {
            EXPECT_TRUE(lumo::test::ColoursNear(p.at(200, 150), kBlack)) << p.seconds;
            lastBlack = p.seconds;
        } else {
            EXPECT_TRUE(lumo::test::ColoursNear(p.at(200, 150), kWhite)) << p.seconds;
        }
        return true;
    });
    ASSERT_GT(firstWhite, 0) << "the change never came";
    // A picture shows the screen as grabbed at or after its time in the file (the first
    // one excepted, grabbed as the clock starts): a black one grabbed after the change
    // would be a change held back, which the held screen's key frames (at least every
    // GOP) would show. And the change is not shown before it was made: the loop reads
    // its clock just before it grabs, and a busy machine may hold it in between.
    EXPECT_LT(lastBlack * 1000, changedAt.most) << "the change was held back";
    EXPECT_GT(firstWhite * 1000, changedAt.least - 500 - 1000 * kSlot);
}

}  // namespace
}  // namespace scrivo

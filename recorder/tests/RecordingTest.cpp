// Recordings of a real X server (Xvfb) through the exported interface, read back
// with FFmpeg.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Module.h"
#include "platform/display/Monitors.h"
#include "recorder/IRecordMp4.h"
#include "recorder/base/RecorderPaths.h"
#include "recorder/base/ServiceReporter.h"
#include "recorder/encoding/CMirco2Mp4Video.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/XvfbDisplay.h"

namespace scrivo {
namespace {

using namespace std::chrono_literals;
namespace test = lumo::test;
using test::ColoursNear;
using test::Moment;
using test::Span;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

using Recorder = std::unique_ptr<IRecordMp4>;

// Keeps a band of the screen changing, so that every slot of a recording has a new
// picture.
class BusyScreen {
public:
    explicit BusyScreen(test::XvfbDisplay& x)
        : painter_([this, &x] {
              for (uint32_t n = 0; !stop_; ++n) {
                  x.fill(0, 0, x.width(), x.height() / 2, n * 0x010203 & 0xFFFFFF);
                  std::this_thread::sleep_for(2ms);
              }
          }) {}
    ~BusyScreen() {
        stop_ = true;
        painter_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread painter_;
};

// Every picture of the file starts on the frame grid of `fps`.
::testing::AssertionResult OnTheFrameGrid(const std::string& path, int fps) {
    for (const test::StoredPicture& p : test::StoredPictures(path)) {
        const double slot = p.seconds * fps;
        if (std::abs(slot - std::round(slot)) > 1e-3) {
            return ::testing::AssertionFailure() << "a picture at " << p.seconds << " s is off the grid of " << fps;
        }
    }
    return ::testing::AssertionSuccess();
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder reads its configuration from the test's own folder.
        setHostProgramFolder(lumo::test::TestRoot());
        std::filesystem::create_directories(lumo::test::TestRoot() / "log");
        ServiceReporter::setPoster([this](long status) {
            std::lock_guard lock(mutex);
            reports.push_back(status);
            return true;
        });
    }
    void TearDown() override {
        ServiceReporter::setPoster(nullptr);
        setHostProgramFolder({});
    }

    std::string output(const char* name) const { return (lumo::test::TestRoot() / name).string(); }
    static std::filesystem::path recorderLog() { return lumo::test::TestRoot() / "log" / "record.log"; }

    // Four coloured quarters, so placement and colour can be checked in the pictures.
    static void paintQuarters(test::XvfbDisplay& x, int width, int height) {
        x.fill(0, 0, width / 2, height / 2, kRed);
        x.fill(width / 2, 0, width - width / 2, height / 2, kGreen);
        x.fill(0, height / 2, width / 2, height - height / 2, kBlue);
        x.fill(width / 2, height / 2, width - width / 2, height - height / 2, kWhite);
    }

    std::vector<long> reported() {
        std::lock_guard lock(mutex);
        return reports;
    }

    std::mutex mutex;  // guards reports
    std::vector<long> reports;
};

TEST_F(RecordingTest, TenSecondsOfA1440pScreenAtQualityOne) {
    test::XvfbDisplay x(2560, 1440);
    paintQuarters(x, 2560, 1440);
    const std::string path = output("video_.mp4");
    Recorder recorder(create_screen_record(nullptr));
    ASSERT_TRUE(recorder);
    recorder->setQualityLevel(1, 0);
    recorder->selectScreen(1);
    recorder->setOutputFile(path.c_str());
    const Moment start = Moment::Around([&] { recorder->start(); });
    const Moment started = test::RecordingStarted(path, recorderLog());
    std::this_thread::sleep_for(10s);
    uint32_t recorded = 0;
    const Moment stop = Moment::Around([&] { recorded = recorder->stop(); });
    recorder.reset();
    EXPECT_TRUE(Span::Between(start, stop).HoldsMeasured(recorded));

    EXPECT_TRUE(test::LastsAsRecorded(path, Span::Between(started, stop)));
    const test::MediaInfo info = test::Probe(path);
    const test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ("h264", video->codec);
    EXPECT_EQ("yuv420p", video->pixelFormat);
    EXPECT_EQ(1920, video->width);
    EXPECT_EQ(1080, video->height);
    EXPECT_EQ("20/1", test::DeclaredFrameRate(path));
    EXPECT_TRUE(OnTheFrameGrid(path, 20));
    // The still screen is held, with a key frame at least every 12 slots; this only
    // guards against a stall (a heavily loaded machine reaches fewer slots).
    EXPECT_GE(video->frames, int(video->duration * 20 / 12 * 0.5)) << "frames dropped";
    EXPECT_NEAR(info.duration, video->duration, 0.5);
    // Every stored picture is shown, the last one too.
    EXPECT_EQ(video->packets, video->frames);
    // What the stop hands on is a regular MP4: one moov holding every sample table.
    const std::vector<std::string> boxes = test::TopLevelBoxes(path);
    EXPECT_EQ(1, std::count(boxes.begin(), boxes.end(), "moov")) << ::testing::PrintToString(boxes);
    EXPECT_EQ(0, std::count(boxes.begin(), boxes.end(), "moof")) << ::testing::PrintToString(boxes);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const test::StreamInfo* audio = info.find("audio");
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ("aac", audio->codec);
    EXPECT_EQ(16000, audio->sampleRate);
    EXPECT_EQ(1, audio->channels);
    EXPECT_EQ("", test::DecodeErrors(path));

    const test::RgbPicture picture = test::DecodePicture(path, 5);
    EXPECT_TRUE(ColoursNear(kRed, picture.at(480, 270)));
    EXPECT_TRUE(ColoursNear(kGreen, picture.at(1440, 270)));
    EXPECT_TRUE(ColoursNear(kBlue, picture.at(480, 810)));
    EXPECT_TRUE(ColoursNear(kWhite, picture.at(1440, 810)));
    EXPECT_TRUE(reported().empty());
}

// The first grab of a screen is slow; it happens before the recording's clock starts,
// so the slots right after the start hold pictures of their own on a busy screen.
TEST_F(RecordingTest, ABusyScreenHasAPictureInTheSlotsRightAfterItsStart) {
    constexpr int kFps = 30;
    test::XvfbDisplay x(1920, 1080);
    const std::string path = output("busy.mp4");
    {
        const BusyScreen busy(x);
        Recorder recorder(create_screen_record(nullptr));
        recorder->setQualityLevel(1, 0);
        recorder->selectScreen(1);
        recorder->setFrameRate(kFps);
        recorder->setOutputFile(path.c_str());
        recorder->start();
        test::RecordingStarted(path, recorderLog());
        std::this_thread::sleep_for(2s);
        recorder->stop();
    }
    const std::vector<test::StoredPicture> pictures = test::StoredPictures(path);
    ASSERT_GE(pictures.size(), 2u);
    EXPECT_NEAR(0, pictures[0].seconds, 1e-3);
    EXPECT_NEAR(1.0 / kFps, pictures[1].seconds, 1e-3) << "the slot after the start holds no picture";
    EXPECT_EQ("30/1", test::Probe(path).find("video")->frameRate);
}

TEST_F(RecordingTest, QualityLevelsAndAreasGiveTheirSizesAndRates) {
    test::XvfbDisplay x(2560, 1440);
    struct Case {
        int level, width, height, fps, bitRate;
    } cases[] = {
        {0, 1280, 720, 10, 1280 * 720 * 5 / 3},
        {1, 1920, 1080, 20, 1920 * 1080 * 3},
        {2, 960, 540, 10, 960 * 540},
        {3, 1600, 900, 20, 1600 * 900 * 2},
    };
    for (const auto& c : cases) {
        CMirco2Mp4Video recorder(nullptr);
        recorder.setRecordArea(0, nullptr);
        recorder.setQualityLevel(c.level);
        recorder.selectScreen(1);
        EXPECT_EQ(c.width, recorder.outputWidth()) << "level " << c.level;
        EXPECT_EQ(c.height, recorder.outputHeight()) << "level " << c.level;
        EXPECT_EQ(c.fps, recorder.frameRate()) << "level " << c.level;
        EXPECT_EQ(c.bitRate, recorder.bitRate()) << "level " << c.level;
    }
    CMirco2Mp4Video recorder(nullptr);
    const Rect area{10, 10, 1013, 610};
    EXPECT_EQ(1200000, recorder.setRecordArea(1, &area));
    EXPECT_EQ(1000, recorder.outputWidth());
    EXPECT_EQ(600, recorder.outputHeight());
    const Rect whole{0, 0, 2560, 1440};
    EXPECT_EQ(1920 * 1080 * 2, recorder.setRecordArea(1, &whole));
    EXPECT_EQ(1920, recorder.outputWidth());
    EXPECT_EQ(1080, recorder.outputHeight());
    EXPECT_EQ(20, recorder.frameRate());
}

TEST_F(RecordingTest, AnAreaRecordingShowsThatAreaOnly) {
    test::XvfbDisplay x(1920, 1080);
    paintQuarters(x, 1920, 1080);
    const std::string path = output("area.mp4");
    Recorder recorder(create_screen_record(nullptr));
    // The area straddles the four quarters: its own quarters take their colours.
    const RecordRect area{760, 340, 1163, 743};  // 403 x 403, recorded as 400 x 400
    EXPECT_EQ(400 * 400 * 2, recorder->setRecordArea(1, &area));
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(2s);
    recorder->stop();
    recorder.reset();
    const test::RgbPicture picture = test::DecodePicture(path, 3);
    ASSERT_EQ(400, picture.width);
    ASSERT_EQ(400, picture.height);
    EXPECT_TRUE(ColoursNear(kRed, picture.at(100, 100)));
    EXPECT_TRUE(ColoursNear(kGreen, picture.at(300, 100)));
    EXPECT_TRUE(ColoursNear(kBlue, picture.at(100, 300)));
    EXPECT_TRUE(ColoursNear(kWhite, picture.at(300, 300)));
}

TEST_F(RecordingTest, ATallerMonitorIsLetterboxedWithItsColoursInPlace) {
    test::XvfbDisplay x(1920, 1200);
    paintQuarters(x, 1920, 1200);
    const std::string path = output("letterbox.mp4");
    Recorder recorder(create_screen_record(nullptr));
    const RecordRect frame{0, 0, 1920, 1080};
    recorder->setRecordArea(0, &frame);
    recorder->setQualityLevel(1, 0);
    recorder->selectScreen(1);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(2s);
    recorder->stop();
    recorder.reset();

    const test::RgbPicture picture = test::DecodePicture(path, 3);
    ASSERT_EQ(1920, picture.width);
    ASSERT_EQ(1080, picture.height);
    // The monitor is drawn 1728 wide from x = 96: bars of 96 pixels each side.
    for (int y : {10, 540, 1070}) {
        EXPECT_TRUE(ColoursNear(0x000000, picture.at(40, y), 24)) << y;
        EXPECT_TRUE(ColoursNear(0x000000, picture.at(92, y), 24)) << y;
        EXPECT_TRUE(ColoursNear(0x000000, picture.at(1828, y), 24)) << y;
        EXPECT_TRUE(ColoursNear(0x000000, picture.at(1880, y), 24)) << y;
    }
    // Monitor point (mx, my) lands at (96 + 0.9 mx, 0.9 my).
    EXPECT_TRUE(ColoursNear(kRed, picture.at(96 + 432, 270)));
    EXPECT_TRUE(ColoursNear(kGreen, picture.at(96 + 1296, 270)));
    EXPECT_TRUE(ColoursNear(kBlue, picture.at(96 + 432, 810)));
    EXPECT_TRUE(ColoursNear(kWhite, picture.at(96 + 1296, 810)));
    EXPECT_TRUE(ColoursNear(kRed, picture.at(104, 20)));
    EXPECT_TRUE(ColoursNear(kWhite, picture.at(1816, 1060)));
}

TEST_F(RecordingTest, APauseIsLeftOutOfTheFile) {
    test::XvfbDisplay x(1280, 720);
    paintQuarters(x, 1280, 720);
    const std::string path = output("paused.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setOutputFile(path.c_str());
    const Moment start = Moment::Around([&] { recorder->start(); });
    const Moment started = test::RecordingStarted(path, recorderLog());
    std::this_thread::sleep_for(2500ms);
    const Moment pause = Moment::Around([&] { recorder->pause(); });
    std::this_thread::sleep_for(3s);
    uint32_t pausedMs = 0;
    const Moment resume = Moment::Around([&] { pausedMs = recorder->resume(); });
    const Span paused = Span::Between(pause, resume);
    EXPECT_TRUE(paused.HoldsMeasured(pausedMs));
    EXPECT_EQ(0u, recorder->resume()) << "not paused";
    std::this_thread::sleep_for(2500ms);
    uint32_t recordedMs = 0;
    const Moment stop = Moment::Around([&] { recordedMs = recorder->stop(); });
    recorder.reset();
    EXPECT_TRUE((Span::Between(start, stop) - paused).HoldsMeasured(recordedMs));
    EXPECT_TRUE(test::LastsAsRecorded(path, Span::Between(started, stop) - paused));
    const test::MediaInfo info = test::Probe(path);
    EXPECT_NEAR(info.duration, info.find("video")->duration, 0.5);
    EXPECT_EQ("", test::DecodeErrors(path));
}

TEST_F(RecordingTest, StoppingWhilePausedCountsTheTimeBeforeThePause) {
    test::XvfbDisplay x(640, 480);
    const std::string path = output("stop-paused.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setOutputFile(path.c_str());
    const Moment start = Moment::Around([&] { recorder->start(); });
    const Moment started = test::RecordingStarted(path, recorderLog());
    std::this_thread::sleep_for(2s);
    const Moment pause = Moment::Around([&] { recorder->pause(); });
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(Span::Between(start, pause).HoldsMeasured(recorder->stop()));
    recorder.reset();
    EXPECT_TRUE(test::LastsAsRecorded(path, Span::Between(started, pause)));
}

class FinishSignal : public IRecordFinishListener {
public:
    void onRecordFinished(bool fileFinished) override {
        std::lock_guard lock(mutex_);
        finished_ = true;
        fileFinished_ = fileFinished;
        changed_.notify_all();
    }
    bool waitFor(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return finished_; });
    }
    bool fileFinished() {
        std::lock_guard lock(mutex_);
        return fileFinished_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool fileFinished_ = false;
};

TEST_F(RecordingTest, RemovingTheRecordedMonitorFinishesThePlayableFile) {
    test::XvfbDisplay x(2560, 1440);
    paintQuarters(x, 2560, 1440);
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "L", "1280/338x1440/381+0+0", "screen"}));
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "R", "1280/338x1440/381+1280+0", "none"}));
    const std::string path = output("unplugged.mp4");
    FinishSignal finished;
    Recorder recorder(create_screen_record(nullptr));
    recorder->setFinishListener(&finished);
    recorder->setQualityLevel(1, 0);
    recorder->selectScreen(2);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    const Moment started = test::RecordingStarted(path, recorderLog());
    std::this_thread::sleep_for(2s);
    const Moment unplug = Moment::Around([&] { EXPECT_EQ(0, x.run({"xrandr", "--delmonitor", "R"})); });
    ASSERT_TRUE(finished.waitFor(10s)) << "the recording did not end by itself";
    const Moment ended = Moment::Around([] {});
    EXPECT_TRUE(finished.fileFinished());
    recorder->stop();
    recorder.reset();

    EXPECT_EQ((std::vector<long>{kStatusMonitorGone}), reported());
    EXPECT_TRUE(
        test::LastsAsRecorded(path, {Span::Between(started, unplug).least, Span::Between(started, ended).most}));
    EXPECT_EQ("", test::DecodeErrors(path));
    // Monitor R (the right half: green over white) filled the picture.
    const test::RgbPicture picture = test::DecodePicture(path, 3);
    EXPECT_TRUE(ColoursNear(kGreen, picture.at(picture.width / 2, picture.height / 4)));
    EXPECT_TRUE(ColoursNear(kWhite, picture.at(picture.width / 2, picture.height * 3 / 4)));
}

// The monitor list is asked of the server when XRandR tells of a change, not for
// each picture.
TEST_F(RecordingTest, MonitorsAreReadWhenTheyChangeNotForEachPicture) {
    test::XvfbDisplay x(1280, 720);
    const std::string path = output("monitors.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setQualityLevel(1, 0);
    recorder->selectScreen(1);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(1s);
    const unsigned long settled = platform::MonitorListRequests();
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(settled, platform::MonitorListRequests()) << "asked while nothing changed";
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "R", "640/169x720/190+640+0", "none"}));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (platform::MonitorListRequests() == settled && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(settled + 1, platform::MonitorListRequests()) << "the change was read once";
    recorder->stop();
    recorder.reset();
    const test::MediaInfo info = test::Probe(path);
    const test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_GE(video->frames, 3) << "pictures (the still screen's key frames) were taken meanwhile";
    EXPECT_TRUE(reported().empty());
}

TEST_F(RecordingTest, TheConfiguredFrameRateIsHonoured) {
    test::XvfbDisplay x(1280, 720);
    const BusyScreen busy(x);
    std::ofstream(lumo::test::TestRoot() / "Velmaro.json") << R"({"VELMARO_CONFIG": {"framerate": 10}})";
    const std::string path = output("ten.mp4");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setFrameRate(25);
    recorder->setQualityLevel(1, 0);  // whose own rate is 20
    recorder->selectScreen(1);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    std::this_thread::sleep_for(3s);
    recorder->stop();
    recorder.reset();
    const test::MediaInfo info = test::Probe(path);
    const test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ("10/1", video->frameRate);
    EXPECT_LE(video->frames, int(video->duration * 10) + 1);
    EXPECT_GE(video->frames, int(video->duration * 10 * 0.2)) << "a stall";
    EXPECT_TRUE(OnTheFrameGrid(path, 10));
}

// A configured "framerate" counts first, then the rate asked for (the host's "fps"),
// then the quality's own rate (monitor recordings only), then 20; in any order of the
// setters.
TEST_F(RecordingTest, TheFrameRateIsTheConfiguredThenTheAskedForThenTheQualitys) {
    test::XvfbDisplay x(1280, 720);
    struct Case {
        std::optional<int> configured;
        int fps, quality;
        bool monitor;  // else an area
        int expected;
    } cases[] = {
        {std::nullopt, 0, 0, true, 10},
        {std::nullopt, 15, 0, true, 15},
        {std::nullopt, 25, 1, true, 25},
        {std::nullopt, 0, 1, false, 20},
        {std::nullopt, 15, 1, false, 15},
        {10, 25, 1, true, 10},
        {0, 15, 2, true, 15},
    };
    const std::filesystem::path config = lumo::test::TestRoot() / "Velmaro.json";
    for (const Case& c : cases) {
        for (const bool rateFirst : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "configured " << c.configured.value_or(-1) << ", fps " << c.fps << ", quality " << c.quality
                         << (c.monitor ? ", monitor" : ", area") << (rateFirst ? ", rate first" : ", rate last"));
            std::filesystem::remove(config);
            if (c.configured) {
                std::ofstream(config) << R"({"VELMARO_CONFIG": {"framerate": )" << *c.configured << "}}";
            }
            CMirco2Mp4Video recorder(nullptr);
            if (rateFirst && c.fps) {
                recorder.setFrameRate(c.fps);
            }
            recorder.setQualityLevel(c.quality);
            const Rect area{0, 0, 640, 360};
            c.monitor ? recorder.selectScreen(1) : void(recorder.setRecordArea(1, &area));
            if (!rateFirst && c.fps) {
                recorder.setFrameRate(c.fps);
            }
            EXPECT_EQ(c.expected, recorder.frameRate());
        }
    }
}

TEST_F(RecordingTest, ASoundOnlyContainerRecordsSoundAtTheClocksPace) {
    const std::string path = output("sound.aac");
    Recorder recorder(create_screen_record(nullptr));
    recorder->setOutputFile(path.c_str());
    recorder->start();
    const Moment started = test::RecordingStarted(path, recorderLog());
    std::this_thread::sleep_for(2s);
    const Moment stop = Moment::Around([&] { recorder->stop(); });
    recorder.reset();
    const test::MediaInfo info = test::Probe(path);
    ASSERT_EQ(1u, info.streams.size());
    EXPECT_EQ("aac", info.streams[0].codec);
    EXPECT_TRUE(test::LastsAsRecorded(path, Span::Between(started, stop)));
    EXPECT_EQ("", test::DecodeErrors(path));
}

TEST_F(RecordingTest, TheLibraryRecordsTheMicrophoneIntoTheMp4AndItsMp3) {
    test::XvfbDisplay x(640, 480);
    test::PulseServer pulse;
    const std::string tone = (lumo::test::TestRoot() / "tone.wav").string();
    test::PulseServer::WriteTone(tone, 440, 15);
    const auto playing = pulse.playToMicrophone(tone);
    // A null sink hands its first sound over in blocks of up to two seconds.
    ASSERT_TRUE(pulse.waitHeard(test::PulseServer::kMicrophoneSource));

    // The library loaded here keeps its own folder, this program's, and its log there.
    const std::filesystem::path libraryLog = platform::Module::programDir() / "log" / "record.log";
    std::filesystem::create_directories(libraryLog.parent_path());
    void* library = dlopen((lumo::test::BinDir() / "libScrivo.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto create = reinterpret_cast<IRecordMp4* (*)(void*)>(dlsym(library, "create_screen_record"));
    auto desktopSize = reinterpret_cast<uint64_t (*)()>(dlsym(library, "get_desktop_size"));
    ASSERT_NE(nullptr, create);
    ASSERT_NE(nullptr, desktopSize);
    const std::string mp4 = output("video_.mp4");
    const std::string mp3 = output("audio.mp3");
    Moment started, stop;
    {
        Recorder recorder(create(nullptr));
        EXPECT_EQ(640u | (uint64_t(480) << 32), desktopSize());
        recorder->setOutputFile(mp4.c_str());
        recorder->setMp3File(mp3.c_str());
        recorder->start();
        started = test::RecordingStarted(mp4, libraryLog);
        std::this_thread::sleep_for(5s);
        stop = Moment::Around([&] { recorder->stop(); });
    }
    dlclose(library);

    const test::MediaInfo info = test::Probe(mp4);
    const test::StreamInfo* audio = info.find("audio");
    ASSERT_NE(nullptr, audio);
    EXPECT_TRUE(test::LastsAsRecorded(mp4, Span::Between(started, stop)));
    EXPECT_GT(test::AudioRms(mp4), 0.02) << "the tone did not reach the recording";
    EXPECT_EQ("", test::DecodeErrors(mp4));
    const test::MediaInfo side = test::Probe(mp3);
    ASSERT_EQ(1u, side.streams.size());
    EXPECT_EQ("mp3", side.streams[0].codec);
    EXPECT_NEAR(info.duration - 0.5, side.duration, 1.0);
}

TEST_F(RecordingTest, AnUnknownExtensionWritesNothing) {
    const std::string path = output("video.xyz");
    FinishSignal finished;
    Recorder recorder(create_screen_record(nullptr));
    recorder->setFinishListener(&finished);
    recorder->setOutputFile(path.c_str());
    recorder->start();
    EXPECT_TRUE(finished.waitFor(5s));
    EXPECT_FALSE(finished.fileFinished());
    recorder->stop();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace scrivo

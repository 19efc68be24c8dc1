// The recorder host as the service drives it: the program `record` under a private
// Xvfb and PulseAudio, commanded through its window "Scrivo", its files read back
// with FFmpeg.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/tests/PickerDriver.h"
#include "platform/SharedMemory.h"
#include "platform/window/Window.h"
#include "platform/window/tests/TestWindows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileMode.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TestFolders.h"
#include "tests/support/TimeSpan.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::BinDir;
using lumo::test::Moment;
using lumo::test::Span;
using lumo::test::TestRoot;
using platform::Window;

constexpr int kSendTimeoutMs = 60000;  // a stop finishes the file first

// The host program with its window found.
class Host {
public:
    explicit Host(const std::string& recordType = "--recordType=full",
                  const std::filesystem::path& program = BinDir() / "record") {
        lumo::test::ChildProcess::Options options;
        options.stdoutFile = (TestRoot() / "record.out").string();
        options.stderrFile = options.stdoutFile;
        process_ = std::make_unique<lumo::test::ChildProcess>(
            std::vector<std::string>{program.string(), recordType, "--src=lumo"}, options);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while ((window_ = Window::findByTitle("Scrivo")) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
    }

    ~Host() {
        if (::testing::Test::HasFailure()) {
            std::ifstream out(TestRoot() / "record.out");
            std::cerr << "record's output:\n" << out.rdbuf() << "\n";
        }
    }

    platform::WindowHandle window() const { return window_; }
    lumo::test::ChildProcess& process() { return *process_; }

    // What the host has written so far.
    static std::string output() {
        std::ifstream out(TestRoot() / "record.out");
        return std::string(std::istreambuf_iterator<char>(out), {});
    }

    platform::LResult command(const std::string& json, platform::WindowHandle from = 0) const {
        const platform::SendResult sent = Window::sendCopyData(window_, from, 0, json + '\0', kSendTimeoutMs);
        EXPECT_TRUE(sent.ok()) << json;
        return sent.result;
    }

    // What `lwin copydata Scrivo TEXT` prints: the answer as another program sees it.
    static std::string lwin(const std::string& json) {
        int exitCode = -1;
        const std::string out = lumo::test::CommandOutput({(BinDir() / "lwin").string(), "copydata", "Scrivo", json},
                                                          &exitCode, kSendTimeoutMs);
        EXPECT_EQ(0, exitCode) << out;
        return out;
    }

    // Posts WM_CLOSE to "Scrivo"; the host's exit code.
    int close() {
        EXPECT_TRUE(Window::postMessage(window_, platform::WM_CLOSE));
        return process_->wait(kSendTimeoutMs).value_or(-1);
    }

private:
    std::unique_ptr<lumo::test::ChildProcess> process_;
    platform::WindowHandle window_ = 0;
};

std::string Output(const std::string& name) { return (TestRoot() / name).string(); }

// The recorder's log of a host in the build's own folder, which every such host shares.
std::filesystem::path HostLog() { return BinDir() / "log" / "record.log"; }

// A regular MP4, as a clean stop hands it on: one moov holding every sample table.
void ExpectRegularMp4(const std::string& file) {
    const std::vector<std::string> boxes = lumo::test::TopLevelBoxes(file);
    EXPECT_EQ(1, std::count(boxes.begin(), boxes.end(), "moov")) << ::testing::PrintToString(boxes);
    EXPECT_EQ(0, std::count(boxes.begin(), boxes.end(), "moof")) << ::testing::PrintToString(boxes);
}

// The time of the last picture that decodes, in seconds; -1 when none does.
double LastPictureSeconds(const std::string& file) {
    double last = -1;
    lumo::test::EachPicture(file, [&](const lumo::test::TimedPicture& picture) {
        last = picture.seconds;
        return true;
    });
    return last;
}

// Message 5028 as the service's main window (class "Velmaro") receives it.
class ServiceReports {
public:
    ServiceReports()
        : window_(
              [this](platform::MessageId id, platform::WParam wParam,
                     platform::LParam lParam) -> std::optional<platform::LResult> {
                  if (id != 5028) {
                      return std::nullopt;
                  }
                  EXPECT_EQ(0u, wParam);
                  std::lock_guard lock(mutex_);
                  reports_.push_back(lParam);
                  reported_.notify_all();
                  return 0;
              },
              "Velmaro", "Velmaro") {}

    // The first report, once one came within the time.
    std::optional<platform::LParam> first(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        if (!reported_.wait_for(lock, limit, [&] { return !reports_.empty(); })) {
            return std::nullopt;
        }
        return reports_.front();
    }

private:
    std::mutex mutex_;
    std::condition_variable reported_;
    std::vector<platform::LParam> reports_;  // guarded by mutex_
    lumo::test::LoopThread window_;
};

// The service's commands 0 and 1 for a recording of monitor `screen` into `file`,
// with the microphone and the computer's sound. An "fps" of 0 (none in the service's
// settings) leaves the quality's own rate.
void Configure(const Host& host, const std::string& file, int quality = 1, int screen = 1, const std::string& mp3 = "",
               int clickShow = 0, int fps = 0) {
    EXPECT_EQ(1, host.command(R"({"bframe":1,"bitrate":0,"command":0,"control":0,"fps":)" + std::to_string(fps) +
                              R"(,"gop":12,"profile":"","scale":0.75,"tune":"","videoQuality":)" +
                              std::to_string(quality) + "}"));
    EXPECT_EQ(1, host.command(R"({"clickShow":)" + std::to_string(clickShow) + R"(,"command":1,"file":")" + file +
                              R"(","isFollowPpt":0,)"
                              R"("lightShow":0,"mouseShow":0,"mouseSize":1,"mp3File":")" +
                              mp3 + R"(","recordScreenNum":)" + std::to_string(screen) + "}"));
}

class RecordHostTest : public ::testing::Test {
protected:
    lumo::test::PulseServer pulse;
};

TEST_F(RecordHostTest, TenSecondsOfA1440pScreenAtQualityOne) {
    lumo::test::XvfbDisplay x(2560, 1440);
    x.fill(0, 0, 1280, 720, 0xFF0000);
    x.fill(1280, 720, 1280, 720, 0x0000FF);
    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("video_.mp4");
    Configure(host, file);
    EXPECT_EQ("0\n", Host::lwin(R"({"command":4})"));
    const Moment start = Moment::Around([&] { EXPECT_EQ(1, host.command(R"({"command":2})")); });
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    EXPECT_EQ("1\n", Host::lwin(R"({"command":4})"));
    std::this_thread::sleep_for(10s);
    platform::LResult recorded = 0;
    const Moment stop = Moment::Around([&] { recorded = host.command(R"({"command":3})"); });
    EXPECT_TRUE(Span::Between(start, stop).HoldsMeasured(recorded));
    EXPECT_EQ("0\n", Host::lwin(R"({"command":4})"));
    EXPECT_EQ(0, host.close());

    EXPECT_TRUE(lumo::test::LastsAsRecorded(file, Span::Between(started, stop)));
    const lumo::test::MediaInfo info = lumo::test::Probe(file);
    const lumo::test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ("h264", video->codec);
    EXPECT_EQ(1920, video->width);
    EXPECT_EQ(1080, video->height);
    EXPECT_EQ("20/1", lumo::test::DeclaredFrameRate(file));
    const lumo::test::StreamInfo* audio = info.find("audio");
    ASSERT_NE(nullptr, audio);
    EXPECT_EQ("aac", audio->codec);
    EXPECT_EQ(16000, audio->sampleRate);
    EXPECT_EQ(1, audio->channels);
    EXPECT_EQ("", lumo::test::DecodeErrors(file));
    const lumo::test::RgbPicture picture = lumo::test::DecodePicture(file, 3);
    EXPECT_TRUE(lumo::test::ColoursNear(0xFF0000, picture.at(480, 270)));
    EXPECT_TRUE(lumo::test::ColoursNear(0x0000FF, picture.at(1440, 810)));
}

TEST_F(RecordHostTest, APauseThroughTheHostIsLeftOutOfTheFile) {
    lumo::test::XvfbDisplay x(1280, 720);
    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("paused.mp4");
    const std::string mp3 = Output("audio.mp3");
    Configure(host, file, 0, 1, mp3, 0, 15);
    EXPECT_EQ(0, host.command(R"({"command":5})")) << "nothing to pause before the start";
    const Moment start = Moment::Around([&] { EXPECT_EQ(1, host.command(R"({"command":2})")); });
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    std::this_thread::sleep_for(2500ms);
    const Moment pause = Moment::Around([&] { EXPECT_EQ(1, host.command(R"({"command":5})")); });
    EXPECT_EQ(1, host.command(R"({"command":7})"));
    std::this_thread::sleep_for(3s);
    platform::LResult pausedMs = 0;
    const Moment resume = Moment::Around([&] { pausedMs = host.command(R"({"command":6})"); });
    const Span paused = Span::Between(pause, resume);
    EXPECT_TRUE(paused.HoldsMeasured(pausedMs));
    EXPECT_EQ(0, host.command(R"({"command":7})"));
    EXPECT_EQ(0, host.command(R"({"command":6})")) << "not paused";
    std::this_thread::sleep_for(2500ms);
    platform::LResult recordedMs = 0;
    const Moment stop = Moment::Around([&] { recordedMs = host.command(R"({"command":3})"); });
    EXPECT_TRUE((Span::Between(start, stop) - paused).HoldsMeasured(recordedMs));
    EXPECT_EQ(0, host.close());

    EXPECT_TRUE(lumo::test::LastsAsRecorded(file, Span::Between(started, stop) - paused));
    const lumo::test::MediaInfo info = lumo::test::Probe(file);
    EXPECT_EQ(1280, info.find("video")->width) << "quality 0 on a 720p monitor";
    EXPECT_EQ("15/1", lumo::test::DeclaredFrameRate(file)) << "the rate of command 0 over the quality's own";
    EXPECT_EQ("", lumo::test::DecodeErrors(file));
    const lumo::test::MediaInfo side = lumo::test::Probe(mp3);
    ASSERT_EQ(1u, side.streams.size());
    EXPECT_EQ("mp3", side.streams[0].codec);
    // A teacher's lesson is theirs alone.
    EXPECT_EQ(0600, lumo::test::FileMode(file));
    EXPECT_EQ(0600, lumo::test::FileMode(mp3));
}

TEST_F(RecordHostTest, TheMicrophoneLevelReachesTheToolbarsMemory) {
    lumo::test::XvfbDisplay x(640, 480);
    // As the toolbar does before any recording.
    platform::SharedMemory level = platform::SharedMemory::create("voluMem", 1024, TestRoot() / "volummem.dat");
    const char* text = static_cast<const char*>(level.data());
    // A sine of a tenth of full scale, its mean absolute amplitude 0.2 / pi of full
    // scale, so the level is trunc(0.2 / pi * 500) = 31. It sweeps from 300 to 3000 Hz
    // twice a second: noise suppression would take a steady tone for noise.
    const std::string tone = Output("tone.wav");
    int soxExit = -1;
    const std::string sox = lumo::test::CommandOutput({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth",
                                                       "0.5", "sine", "300-3000", "vol", "0.1", "repeat", "39"},
                                                      &soxExit);
    ASSERT_EQ(0, soxExit) << sox;
    const auto playing = pulse.playToMicrophone(tone);
    ASSERT_TRUE(pulse.waitHeard(lumo::test::PulseServer::kMicrophoneSource));

    Host host;
    ASSERT_NE(0u, host.window());
    Configure(host, Output("level.mp4"));
    EXPECT_EQ(1, host.command(R"({"command":2})"));
    // The first two seconds pass while the sound starts and the noise suppressor learns
    // it; then the level holds at the formula's value, give or take what is left of the
    // suppression. A busy machine leaves gaps in the feed, so the level is read until
    // it was seen at the formula's value 20 times and near it 30 times, for as long as
    // the sound plays.
    std::this_thread::sleep_for(2s);
    int formula = 0;
    int near = 0;
    std::string all;
    for (int i = 0; i < 150 && (formula < 20 || near < 30); ++i) {
        std::this_thread::sleep_for(100ms);
        const std::string seen(text, strnlen(text, 16));
        all += seen + " ";
        const int value = std::atoi(seen.c_str());
        near += value >= 29 && value <= 32 ? 1 : 0;
        formula += seen == "31" ? 1 : 0;
    }
    host.command(R"({"command":3})");
    EXPECT_EQ(0, host.close());
    EXPECT_GE(near, 30) << all;
    EXPECT_GE(formula, 20) << all;
    EXPECT_EQ(0, text[3]) << "nothing past the text and its zero is written";
}

TEST_F(RecordHostTest, RemovingTheRecordedMonitorTellsTheServiceAndFinishesTheFile) {
    lumo::test::XvfbDisplay x(2560, 1440);
    x.fill(1280, 0, 1280, 1440, 0x00FF00);
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "L", "1280/338x1440/381+0+0", "screen"}));
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "R", "1280/338x1440/381+1280+0", "none"}));
    ServiceReports service;

    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("unplugged.mp4");
    Configure(host, file, 1, 2);
    const Moment start = Moment::Around([&] { EXPECT_EQ(1, host.command(R"({"command":2})")); });
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    std::this_thread::sleep_for(2s);
    const Moment unplug = Moment::Around([&] { EXPECT_EQ(0, x.run({"xrandr", "--delmonitor", "R"})); });
    const Moment told = Moment::Around([&] { EXPECT_EQ(0, service.first(20s).value_or(-1234)) << "message 5028"; });
    // The service stops as usual; the answer is the length recorded before the monitor
    // went away (the host counts it once the file is finished, after the message).
    EXPECT_EQ(1, host.command(R"({"command":4})"));
    std::this_thread::sleep_for(1s);
    platform::LResult recorded = 0;
    const Moment stop = Moment::Around([&] { recorded = host.command(R"({"command":3})"); });
    EXPECT_TRUE((Span{Span::Between(start, unplug).least, Span::Between(start, stop).most}.HoldsMeasured(recorded)));
    EXPECT_EQ(0, host.close());

    EXPECT_TRUE(
        lumo::test::LastsAsRecorded(file, {Span::Between(started, unplug).least, Span::Between(started, told).most}));
    const lumo::test::MediaInfo info = lumo::test::Probe(file);
    EXPECT_EQ("", lumo::test::DecodeErrors(file));
    const lumo::test::RgbPicture picture = lumo::test::DecodePicture(file, 3);
    EXPECT_TRUE(lumo::test::ColoursNear(0x00FF00, picture.at(picture.width / 2, picture.height / 2)))
        << "monitor R was recorded";
}

// Clicks of the display's buttons, each at a place of its own on a black screen and
// each followed by a marker square of its own colour in the corner: the left and right
// buttons show the click animation round their place after the marker before it and
// before the marker after it, the middle button shows nothing, and with the effect
// switched off no click shows.
TEST_F(RecordHostTest, ClicksOnTheDisplayShowTheClickEffectWhenItIsOn) {
    constexpr int kWidth = 1280, kHeight = 720, kEffectReach = 32, kMarker = 40;
    struct Click {
        const char* button;
        int x, y;
        uint32_t marker;
        bool shows;
    } clicks[] = {
        {"1", 300, 300, 0xFF0000, true},
        {"2", 640, 360, 0x00FF00, false},
        {"3", 980, 420, 0x0000FF, true},
    };
    lumo::test::XvfbDisplay x(kWidth, kHeight);
    Host host;
    ASSERT_NE(0u, host.window());
    for (const int clickShow : {1, 0}) {
        SCOPED_TRACE("clickShow " + std::to_string(clickShow));
        x.fill(0, 0, kWidth, kHeight, 0x000000);
        const std::string file = Output(clickShow ? "clicks.mp4" : "noclicks.mp4");
        Configure(host, file, 0, 1, "", clickShow);
        ASSERT_EQ(1, host.command(R"({"command":2})"));
        std::this_thread::sleep_for(1s);
        for (const Click& click : clicks) {
            ASSERT_EQ(0, x.run({"xdotool", "mousemove", std::to_string(click.x), std::to_string(click.y)}));
            std::this_thread::sleep_for(300ms);
            ASSERT_EQ(0, x.run({"xdotool", "click", click.button}));
            x.fill(0, 0, kMarker, kMarker, click.marker);
            std::this_thread::sleep_for(1500ms);
        }
        EXPECT_NE(0, host.command(R"({"command":3})"));

        // Per click: the first picture with its marker, and the pictures with an effect
        // round its place.
        std::vector<int> markedAt(std::size(clicks), -1);
        std::vector<std::vector<int>> effectAt(std::size(clicks));
        int index = 0;
        lumo::test::EachPicture(file, [&](const lumo::test::TimedPicture& p) {
            const auto at = [&](int sx, int sy) { return p.at(sx * p.width / kWidth, sy * p.height / kHeight); };
            for (std::size_t i = 0; i < std::size(clicks); ++i) {
                if (markedAt[i] < 0 && lumo::test::ColoursNear(clicks[i].marker, at(kMarker / 2, kMarker / 2))) {
                    markedAt[i] = index;
                }
                bool effect = false;
                for (int dy = -kEffectReach; dy <= kEffectReach && !effect; dy += 2) {
                    for (int dx = -kEffectReach; dx <= kEffectReach && !effect; dx += 2) {
                        effect = !lumo::test::ColoursNear(0x000000, at(clicks[i].x + dx, clicks[i].y + dy));
                    }
                }
                if (effect) {
                    effectAt[i].push_back(index);
                }
            }
            ++index;
            return true;
        });
        for (std::size_t i = 0; i < std::size(clicks); ++i) {
            SCOPED_TRACE(std::string("button ") + clicks[i].button);
            ASSERT_GE(markedAt[i], 0) << "the marker after the click was recorded";
            if (!clickShow || !clicks[i].shows) {
                EXPECT_TRUE(effectAt[i].empty()) << "first at picture " << effectAt[i].front();
                continue;
            }
            ASSERT_FALSE(effectAt[i].empty()) << "no animation";
            // The effect may come before the marker or after it, as the machine is busy.
            if (i > 0) {
                EXPECT_GT(effectAt[i].front(), markedAt[i - 1]) << "an earlier click's marker";
            }
            if (i + 1 < std::size(clicks)) {
                EXPECT_LT(effectAt[i].front(), markedAt[i + 1]) << "the next marker";
            }
            EXPECT_LE(effectAt[i].size(), 6u) << "one cycle of six pictures at most";
            EXPECT_EQ(effectAt[i].back() - effectAt[i].front() + 1, static_cast<int>(effectAt[i].size()))
                << "one run of pictures";
        }
    }
    EXPECT_EQ(0, host.close());
}

TEST_F(RecordHostTest, ClosingTheHostWhileItRecordsFinishesTheFile) {
    lumo::test::XvfbDisplay x(640, 480);
    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("closed.mp4");
    Configure(host, file);
    EXPECT_EQ(1, host.command(R"({"command":2})"));
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    std::this_thread::sleep_for(2s);
    const Moment close = Moment::Around([&] { EXPECT_EQ(0, host.close()); });
    EXPECT_TRUE(lumo::test::LastsAsRecorded(file, Span::Between(started, close)));
    EXPECT_EQ("", lumo::test::DecodeErrors(file));
}

// A plain kill, Ctrl-C and the end of the session finish a running recording as the
// service's stop does: a regular MP4 with the time recorded up to the signal.
TEST_F(RecordHostTest, EndSignalsFinishTheRunningRecordingFirst) {
    lumo::test::XvfbDisplay x(640, 480);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        Host host;
        ASSERT_NE(0u, host.window());
        const std::string file = Output(std::string("signal-") + sigabbrev_np(signal) + ".mp4");
        Configure(host, file);
        EXPECT_EQ(1, host.command(R"({"command":2})"));
        const Moment started = lumo::test::RecordingStarted(file, HostLog());
        std::this_thread::sleep_for(5s);
        const Moment stop = Moment::Around([&] { EXPECT_EQ(0, host.process().stop(signal, kSendTimeoutMs)); });

        EXPECT_TRUE(lumo::test::LastsAsRecorded(file, Span::Between(started, stop)));
        ExpectRegularMp4(file);
        EXPECT_EQ("", lumo::test::DecodeErrors(file));
    }
}

// A host killed outright (kill -9, a crash) leaves the file it was writing playable up
// to its last seconds.
TEST_F(RecordHostTest, AKilledHostLeavesTheFilePlayableUpToItsLastSeconds) {
    lumo::test::XvfbDisplay x(640, 480);
    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("killed.mp4");
    Configure(host, file);
    ASSERT_EQ(1, host.command(R"({"command":2})"));
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    std::this_thread::sleep_for(20s);
    const Moment killed = Moment::Around([&] { host.process().kill(); });

    // What it recorded less the fragment in hand (two seconds at most) and a second for
    // a loop that a busy machine held back before the kill.
    const double playsAtLeast = Span::Between(started, killed).least / 1000 - 3.0;
    EXPECT_GE(LastPictureSeconds(file), playsAtLeast);
    const lumo::test::MediaInfo info = lumo::test::Probe(file);
    EXPECT_GE(info.duration, playsAtLeast);
    EXPECT_NE(nullptr, info.find("audio"));
}

// A host that loses its X server while it records (the session ends under it) ends
// the recording in order, as a stop does, and then itself: a regular MP4 holding the
// pictures up to the loss.
TEST_F(RecordHostTest, ALostXServerFinishesTheRecordingAndEndsTheHost) {
    lumo::test::XvfbDisplay x(640, 480);
    Host host;
    ASSERT_NE(0u, host.window());
    const std::string file = Output("x-lost.mp4");
    Configure(host, file);
    ASSERT_EQ(1, host.command(R"({"command":2})"));
    const Moment started = lumo::test::RecordingStarted(file, HostLog());
    std::this_thread::sleep_for(6s);
    const Moment lost = Moment::Around([&] { x.stop(); });
    EXPECT_EQ(host.process().wait(60000), 0);

    ExpectRegularMp4(file);
    EXPECT_EQ("", lumo::test::DecodeErrors(file));
    // The pictures up to the loss, not a fragment (up to two seconds) less; a second
    // allows for a loop that a busy machine held back before it.
    EXPECT_GE(LastPictureSeconds(file) * 1000, Span::Between(started, lost).least - 1000);
    EXPECT_NE(nullptr, lumo::test::Probe(file).find("audio"));
}

// A disk that fills up (here a file-size limit on the host, whose writes then fail as
// on a full disk) ends the recording: the service is told of an I/O error (on which it
// stops the recording) and the stop answers -1; what reached the disk plays.
TEST_F(RecordHostTest, AFullDiskEndsTheRecordingAndItsStopFails) {
    constexpr rlim_t kLimit = 96 * 1024;
    lumo::test::XvfbDisplay x(640, 480);
    ServiceReports service;
    Host host;
    ASSERT_NE(0u, host.window());
    const rlimit limit{kLimit, kLimit};
    ASSERT_EQ(0, prlimit(host.process().pid(), RLIMIT_FSIZE, &limit, nullptr));
    const std::string file = Output("full.mp4");
    Configure(host, file);
    ASSERT_EQ(1, host.command(R"({"command":2})"));
    // A colour change every 100 ms keeps the pictures from shrinking to nothing.
    std::optional<platform::LParam> report;
    for (int i = 0; i < 300 && !(report = service.first(0s)); ++i) {
        x.fill(0, 0, 640, 480, (i * 0x2F3B51u) & 0xFFFFFF);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(report) << "no message 5028";
    EXPECT_EQ(-5, *report);
    EXPECT_EQ(1, host.command(R"({"command":4})")) << "the service still stops it";
    EXPECT_EQ(-1, host.command(R"({"command":3})"));
    EXPECT_EQ(0, host.close());

    EXPECT_LE(std::filesystem::file_size(file), kLimit);
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
    EXPECT_GE(LastPictureSeconds(file), 0.0) << "nothing of it plays";
}

// The host in a folder of its own where everything of the build lies but the picker.
std::filesystem::path HostWithoutPicker() {
    const std::filesystem::path folder = TestRoot() / "nopicker";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(BinDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "libZonique.so" || name == "record" || name == "log") continue;
        std::filesystem::create_symlink(entry.path(), folder / name);
    }
    // A copy, so that the host's own folder is this one.
    std::filesystem::copy_file(BinDir() / "record", folder / "record");
    return folder / "record";
}

TEST_F(RecordHostTest, AnAreaHostWithoutItsPickerAnswersThatNoAreaWasPicked) {
    lumo::test::XvfbDisplay x(640, 480);
    std::mutex mutex;
    std::condition_variable answered;
    std::string answer;  // guarded by mutex
    lumo::test::LoopThread service(
        [&](platform::MessageId id, platform::WParam, platform::LParam lParam) -> std::optional<platform::LResult> {
            if (id != platform::WM_COPYDATA) {
                return std::nullopt;
            }
            std::lock_guard lock(mutex);
            answer = reinterpret_cast<const platform::CopyData*>(lParam)->text();
            answered.notify_all();
            return 1;
        },
        "Velmaro", "Velmaro");
    Host host("--recordType=area", HostWithoutPicker());
    ASSERT_NE(0u, host.window());
    // Command 8 does not count its terminating zero.
    const platform::SendResult sent = Window::sendCopyData(host.window(), service.handle(), 0, R"({"command":8})");
    EXPECT_TRUE(sent.ok());
    std::unique_lock lock(mutex);
    ASSERT_TRUE(answered.wait_for(lock, 10s, [&] { return !answer.empty(); }));
    EXPECT_EQ(R"({"bottom":0,"left":0,"localbottom":0,"localleft":0,"localright":0,"localtop":0,"right":0,"top":0})",
              answer);
    lock.unlock();
    EXPECT_EQ(0, host.close());
}

// The teacher picks an area on the first of two monitors through the picker the host
// loads, the host hears of it and records that area.
TEST_F(RecordHostTest, AnAreaPickedOnTheFirstMonitorIsTheAreaRecorded) {
    lumo::test::XvfbDisplay x(2560, 800);
    x.fill(0, 0, 2560, 800, 0x0000FF);
    x.fill(300, 200, 600, 500, 0xFF0000);
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "M1", "1280/300x800/190+0+0", "screen"}));
    ASSERT_EQ(0, x.run({"xrandr", "--setmonitor", "M2", "1280/300x800/190+1280+0", "none"}));
    Host host("--recordType=area");
    ASSERT_NE(0u, host.window());
    lumo::test::ChildProcess::Options options;
    options.pipeStdout = true;
    lumo::test::ChildProcess lwin(
        {(BinDir() / "lwin").string(), "copydata", "--timeout", "60000", "Scrivo", R"({"command":8})"}, options);
    zonique::test::PickerDriver picker(x);
    ASSERT_TRUE(picker.waitShown()) << "no picker";
    picker.drag(300, 200, 900, 700);
    ASSERT_TRUE(picker.waitFor([](const Json::Value& s) { return s["state"].asInt() == 2; }));
    picker.clickBar("start");
    EXPECT_EQ(0, lwin.wait(20000).value_or(-1));
    EXPECT_NE(std::string::npos,
              Host::output().find(R"(record: area {"bottom":700,"left":300,"localbottom":700,"localleft":300,)"
                                  R"("localright":900,"localtop":200,"right":900,"top":200})"))
        << Host::output();

    // The screen under the overlay is drawn again, as windows redraw what it uncovers.
    x.fill(300, 200, 600, 500, 0xFF0000);
    const std::string file = Output("area.mp4");
    EXPECT_EQ(1, host.command(R"({"bframe":1,"command":0,"fps":0,"gop":12,"videoQuality":1})"));
    EXPECT_EQ(1, host.command(R"({"command":1,"file":")" + file + R"(","recordScreenNum":1})"));
    EXPECT_EQ(1, host.command(R"({"command":2})"));
    std::this_thread::sleep_for(2s);
    EXPECT_GT(host.command(R"({"command":3})"), 0);
    EXPECT_EQ(0, host.close());
    const lumo::test::MediaInfo info = lumo::test::Probe(file);
    const lumo::test::StreamInfo* video = info.find("video");
    ASSERT_NE(nullptr, video);
    EXPECT_EQ(600, video->width);
    EXPECT_EQ(500, video->height);
    const lumo::test::RgbPicture picture = lumo::test::DecodePicture(file, 3);
    EXPECT_TRUE(lumo::test::ColoursNear(0xFF0000, picture.at(300, 250)));
}

}  // namespace

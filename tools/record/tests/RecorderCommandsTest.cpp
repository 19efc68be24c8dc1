// The host's command mapping on a recorder that notes its calls, and the display's
// mouse buttons handed to the running recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/tests/TestWindows.h"
#include "tests/support/TimeSpan.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/record/RecorderCommands.h"

namespace record {
namespace {

using namespace std::chrono_literals;

// Notes every call as a line "name args", under `mutex` (clicks come from the button
// watcher's thread); answers stop and resume with set values. As a real recorder does,
// it tells its completion listener at the latest when it stops, once.
class NotingRecorder : public scrivo::IRecordMp4 {
public:
    NotingRecorder(std::vector<std::string>& calls, std::mutex& mutex) : calls_(calls), mutex_(mutex) {}
    ~NotingRecorder() override { note("deleted"); }

    void setFinishListener(scrivo::IRecordFinishListener* listener) override {
        finishListener = listener;
        note("setFinishListener");
    }
    void setOutputFile(const char* path) override { note("setOutputFile", path); }
    void setMp3File(const char* path) override { note("setMp3File", path); }
    void setSourceAudioFile(const char* path) override { note("setSourceAudioFile", path); }
    void setFrameRate(int fps) override { note("setFrameRate", fps); }
    void setQualityLevel(int level, int ignored) override { note("setQualityLevel", level, ignored); }
    int setRecordArea(int flag, const scrivo::RecordRect* a) override {
        note("setRecordArea", flag, a->left, a->top, a->right, a->bottom);
        return 0;
    }
    void setValuePair(int first, int second) override { note("setValuePair", first, second); }
    void selectScreen(int screenNum) override { note("selectScreen", screenNum); }
    void setFollowPpt(bool follow) override { note("setFollowPpt", follow); }
    void setScale(double factor) override { note("setScale", factor); }
    void setPreset(const char* preset) override { note("setPreset", preset); }
    void setTune(const char* tune) override { note("setTune", tune); }
    void setEncoderFlag(bool flag) override { note("setEncoderFlag", flag); }
    void setGopSize(int gop) override { note("setGopSize", gop); }
    void setAudioMode(int mode) override { note("setAudioMode", mode); }
    void pause() override { note("pause"); }
    uint32_t resume() override {
        note("resume");
        return 1234;
    }
    void setTextOverlay(const char*, const char*, float, float, uint8_t, uint8_t, uint8_t, uint8_t) override {
        note("setTextOverlay");
    }
    void start() override { note("start"); }
    uint32_t stop() override {
        note("stop");
        if (finishListener != nullptr && !finishTold) {
            finish(fileFinishes);
        }
        return 4321;
    }
    void reserved22(int, int, int, int) override {}
    void setMouseShow(int mouseShow, int clickShow, int lightShow, int mouseSize) override {
        note("setMouseShow", mouseShow, clickShow, lightShow, mouseSize);
    }
    void setMouseClick(int msg) override { note("setMouseClick", msg); }

    // The recording thread ends, with its file finished or not.
    void finish(bool fileFinished) {
        finishTold = true;
        finishListener->onRecordFinished(fileFinished);
    }

    scrivo::IRecordFinishListener* finishListener = nullptr;
    bool fileFinishes = true;
    bool finishTold = false;

private:
    template <typename... Args>
    void note(const char* name, Args... args) {
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        std::lock_guard lock(mutex_);
        calls_.push_back(line.str());
    }

    std::vector<std::string>& calls_;
    std::mutex& mutex_;
};

class FixedPicker : public AreaPicker {
public:
    PickedArea pick() override {
        ++picks;
        return area;
    }
    PickedArea area;
    int picks = 0;
};

class RecorderCommandsTest : public ::testing::Test {
protected:
    RecorderCommands& make(RecordType type = RecordType::Full) {
        commands = std::make_unique<RecorderCommands>(
            [this]() -> scrivo::IRecordMp4* {
                ++made;
                last = failToMake ? nullptr : new NotingRecorder(calls, callsMutex);
                return last;
            },
            picker, type);
        return *commands;
    }
    platform::LResult run(const std::string& text) { return commands->execute(text, 0); }
    // The mouse messages handed to the recorders so far.
    std::vector<std::string> clicks() {
        std::lock_guard lock(callsMutex);
        std::vector<std::string> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                     [](const std::string& call) { return call.starts_with("setMouseClick"); });
        return found;
    }

    std::mutex callsMutex;
    std::vector<std::string> calls;  // guarded by callsMutex while a recording runs
    FixedPicker picker;
    int made = 0;
    bool failToMake = false;
    NotingRecorder* last = nullptr;
    std::unique_ptr<RecorderCommands> commands;
};

constexpr const char* kVideo =
    R"({"bframe":2,"bitrate":2.5,"command":0,"control":1,"fps":15,"gop":30,"profile":"veryfast",)"
    R"("scale":0.5,"tune":"film","videoQuality":3})";
constexpr const char* kOutput =
    R"({"clickShow":1,"command":1,"file":"/c/video_.mp4","isFollowPpt":1,"lightShow":0,"mouseShow":1,)"
    R"("mouseSize":2,"mp3File":"/c/audio.mp3","recordScreenNum":2})";

TEST_F(RecorderCommandsTest, TheKeptSettingsGoToANewRecorderAtTheStart) {
    make();
    EXPECT_EQ(1, run(kVideo));
    EXPECT_EQ(1, run(kOutput));
    EXPECT_TRUE(calls.empty()) << "nothing is made before the start";
    EXPECT_EQ(1, run(R"({"command":2})"));
    EXPECT_EQ((std::vector<std::string>{"setFinishListener", "setAudioMode 2", "setQualityLevel 3 0", "setFrameRate 15",
                                        "setScale 0.5", "setPreset veryfast", "setTune film", "setGopSize 30",
                                        "setOutputFile /c/video_.mp4", "setMp3File /c/audio.mp3",
                                        "setMouseShow 1 1 0 2", "setFollowPpt 1", "selectScreen 2", "start"}),
              calls);
    EXPECT_EQ(0, run(R"({"command":2})")) << "a second start while recording";
    EXPECT_EQ(1, made);
}

TEST_F(RecorderCommandsTest, ZeroAndEmptyValuesKeepTheRecordersDefaults) {
    make();
    run(R"({"bframe":0,"bitrate":0,"command":0,"control":0,"fps":0,"gop":0,"profile":"","scale":0,"tune":"",)"
        R"("videoQuality":0})");
    run(R"({"command":2})");
    EXPECT_EQ((std::vector<std::string>{"setFinishListener", "setAudioMode 0", "setQualityLevel 0 0", "setFollowPpt 0",
                                        "selectScreen 0", "start"}),
              calls);
}

TEST_F(RecorderCommandsTest, AnswersFollowTheRecordingsState) {
    make();
    struct Step {
        const char* text;
        platform::LResult answer;
    } steps[] = {
        {R"({"command":4})", 0}, {R"({"command":7})", 0}, {R"({"command":3})", 0},    {R"({"command":5})", 0},
        {R"({"command":6})", 0}, {R"({"command":2})", 1}, {R"({"command":4})", 1},    {R"({"command":7})", 0},
        {R"({"command":5})", 1}, {R"({"command":5})", 0}, {R"({"command":7})", 1},    {R"({"command":6})", 1234},
        {R"({"command":6})", 0}, {R"({"command":7})", 0}, {R"({"command":3})", 4321}, {R"({"command":4})", 0},
        {R"({"command":3})", 0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(step.answer, run(step.text)) << step.text;
    }
    EXPECT_EQ("deleted", calls.back()) << "the stopped recorder is released";
}

TEST_F(RecorderCommandsTest, TextsWithOrWithoutTheirZeroAndBadTexts) {
    make();
    run(R"({"command":2})");
    EXPECT_EQ(1, commands->execute(std::string(R"({"command":4})") + '\0', 0));
    EXPECT_EQ(1, commands->execute(std::string(R"({"command":4})") + '\0' + "garbage after the zero", 0));
    struct Bad {
        std::string text;
    } bad[] = {{""},
               {"garbage"},
               {R"({"command":4)"},
               {R"([4])"},
               {R"({"command":"4"})"},
               {R"({"cmd":4})"},
               {R"({"command":99})"},
               {R"({"command":-1})"},
               {std::string("\0{\"command\":4}", 14)},
               {std::string(100000, '[') + std::string(100000, ']')}};
    for (const auto& b : bad) {
        EXPECT_EQ(0, run(b.text)) << b.text;
    }
    EXPECT_EQ(1, run(R"({"command":4})")) << "still recording after bad texts";
}

TEST_F(RecorderCommandsTest, ALibraryWithoutARecorderStartsNothing) {
    make();
    failToMake = true;
    EXPECT_EQ(0, run(R"({"command":2})"));
    EXPECT_EQ(0, run(R"({"command":4})"));
    failToMake = false;
    EXPECT_EQ(1, run(R"({"command":2})"));
    EXPECT_EQ(2, made);
}

TEST_F(RecorderCommandsTest, ARecordingThatEndedByItselfAnswersItsOwnLength) {
    make();
    const lumo::test::Moment start = lumo::test::Moment::Around([&] { run(R"({"command":2})"); });
    std::this_thread::sleep_for(300ms);
    const lumo::test::Moment ended = lumo::test::Moment::Around([&] { last->finish(true); });  // the monitor went away
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(1, run(R"({"command":4})")) << "the service still stops it";
    EXPECT_TRUE(lumo::test::Span::Between(start, ended).HoldsMeasured(run(R"({"command":3})")));
}

// A recording whose file could not be written or finished answers the stop with -1,
// never with a length as if all went well; the next recording starts afresh.
TEST_F(RecorderCommandsTest, AFailedRecordingAnswersTheStopWithMinusOne) {
    make();
    run(R"({"command":2})");
    last->finish(false);  // the disk filled up
    EXPECT_EQ(1, run(R"({"command":4})")) << "the service still stops it";
    EXPECT_EQ(-1, run(R"({"command":3})"));

    run(R"({"command":2})");
    last->fileFinishes = false;  // the file could not be finished at the stop
    EXPECT_EQ(-1, run(R"({"command":3})"));

    run(R"({"command":2})");
    EXPECT_EQ(4321, run(R"({"command":3})"));
}

TEST_F(RecorderCommandsTest, ClosingStopsTheRecording) {
    make();
    run(R"({"command":2})");
    commands.reset();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ("stop", calls[calls.size() - 2]);
    EXPECT_EQ("deleted", calls.back());
}

TEST_F(RecorderCommandsTest, TheDisplaysMouseButtonsGoToTheRunningRecorder) {
    lumo::test::XvfbDisplay display(320, 240);
    make();
    ASSERT_EQ(0, display.run({"xdotool", "click", "1"})) << "before any recording";
    const std::vector<std::string> handedOn = {"setMouseClick 513", "setMouseClick 516", "setMouseClick 517"};
    std::vector<std::string> expected;
    // A second recording has a watcher of its own.
    for (int recording = 0; recording < 2; ++recording) {
        ASSERT_EQ(1, run(R"({"command":2})"));
        // Left down and up, middle, right down and up, a wheel step: three messages.
        for (const char* button : {"1", "2", "3", "4"}) {
            ASSERT_EQ(0, display.run({"xdotool", "click", button})) << button;
        }
        expected.insert(expected.end(), handedOn.begin(), handedOn.end());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (clicks().size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_NE(0, run(R"({"command":3})"));
        EXPECT_EQ(expected, clicks()) << "recording " << recording;
    }
    ASSERT_EQ(0, display.run({"xdotool", "click", "1", "click", "3"}));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ("deleted", calls.back()) << "nothing is handed to a stopped recorder";
}

// The asking window of command 8, on a thread of its own as the service's is.
class AreaAnswer {
public:
    AreaAnswer()
        : window_([this](platform::MessageId id, platform::WParam,
                         platform::LParam lParam) -> std::optional<platform::LResult> {
              if (id != platform::WM_COPYDATA) {
                  return std::nullopt;
              }
              std::lock_guard lock(mutex_);
              text_ = reinterpret_cast<const platform::CopyData*>(lParam)->text();
              return 1;
          }) {}

    platform::WindowHandle handle() const { return window_.handle(); }
    std::string text() {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::string text_;  // guarded by mutex_
    lumo::test::LoopThread window_;
};

TEST_F(RecorderCommandsTest, APickedAreaIsAnsweredAndRecorded) {
    make(RecordType::Area);
    picker.area = {{1930, 100, 2330, 400}, {10, 100, 410, 400}};
    AreaAnswer asking;
    EXPECT_EQ(0, commands->execute(R"({"command":8})", asking.handle()));
    EXPECT_EQ(R"({"bottom":400,"left":1930,"localbottom":400,"localleft":10,"localright":410,"localtop":100,)"
              R"("right":2330,"top":100})",
              asking.text());
    run(kOutput);
    run(R"({"command":2})");
    EXPECT_EQ("setRecordArea 1 1930 100 2330 400", calls[calls.size() - 2]) << "instead of the monitor";
    EXPECT_EQ("start", calls.back());
}

TEST_F(RecorderCommandsTest, ACancelledPickRecordsTheMonitor) {
    make(RecordType::Area);
    picker.area = {{-10, -10, -10, -10}, {-10, -10, -10, -10}};
    AreaAnswer asking;
    commands->execute(R"({"command":8})", asking.handle());
    EXPECT_EQ(R"({"bottom":-10,"left":-10,"localbottom":-10,"localleft":-10,"localright":-10,"localtop":-10,)"
              R"("right":-10,"top":-10})",
              asking.text());
    run(R"({"command":2})");
    EXPECT_EQ("selectScreen 0", calls[calls.size() - 2]);
}

TEST_F(RecorderCommandsTest, AFullScreenHostPicksNoArea) {
    make(RecordType::Full);
    picker.area = {{0, 0, 100, 100}, {0, 0, 100, 100}};
    AreaAnswer asking;
    commands->execute(R"({"command":8})", asking.handle());
    EXPECT_EQ(0, picker.picks);
    EXPECT_EQ(R"({"bottom":0,"left":0,"localbottom":0,"localleft":0,"localright":0,"localtop":0,"right":0,"top":0})",
              asking.text());
}

TEST(LocateAreaTest, TheLocalAreaIsRelativeToTheMonitorOfItsTopLeftCorner) {
    const std::vector<scrivo::RecordRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        scrivo::RecordRect screen, local;
    } cases[] = {
        {{100, 50, 500, 450}, {100, 50, 500, 450}},
        {{2000, 100, 2400, 500}, {80, 100, 480, 500}},
        {{1900, 10, 2100, 110}, {1900, 10, 2100, 110}},  // starts on the first
        {{-10, -10, -10, -10}, {-10, -10, -10, -10}},    // on none: unchanged
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const PickedArea area = LocateArea(c.screen, monitors);
        EXPECT_EQ(c.local.left, area.local.left) << c.screen.left;
        EXPECT_EQ(c.local.top, area.local.top) << c.screen.left;
        EXPECT_EQ(c.local.right, area.local.right) << c.screen.left;
        EXPECT_EQ(c.local.bottom, area.local.bottom) << c.screen.left;
    }
}

}  // namespace
}  // namespace record

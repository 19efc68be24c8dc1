// The recorder host's command protocol against a window titled "Scrivo" of
// the test: the texts that reach it, what its answers mean to the session,
// and the bounds when it is missing, busy or never shows.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/window/tests/TestWindows.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "tests/support/LogCapture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A host window that keeps every text it gets and answers by a function.
class FakeHost {
public:
    using Answer = std::function<platform::LResult(const std::string&)>;

    explicit FakeHost(Answer answer)
        : _loop(
              [this, answer](platform::MessageId id, platform::WParam wParam,
                             platform::LParam lParam) -> std::optional<platform::LResult> {
                  if (id != platform::WM_COPYDATA) return std::nullopt;
                  const auto* block = reinterpret_cast<const platform::CopyData*>(lParam);
                  const std::string bytes(static_cast<const char*>(block->data), block->size);
                  {
                      std::lock_guard lock(_mutex);
                      _texts.push_back(bytes);
                      _senders.push_back(wParam);
                  }
                  return answer(bytes);
              },
              "RecordHost", "Scrivo") {}

    std::vector<std::string> texts() const {
        std::lock_guard lock(_mutex);
        return _texts;
    }
    platform::WParam lastSender() const {
        std::lock_guard lock(_mutex);
        return _senders.empty() ? 0 : _senders.back();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _texts;
    std::vector<platform::WParam> _senders;
    lumo::test::LoopThread _loop;
};

TEST(RecorderHost, EachCommandReachesTheHostAsItsJsonTextFromTheMainWindow) {
    FakeHost fake([](const std::string&) { return 1; });
    SessionState session{StartupParams()};
    RecorderHost host(session);
    host.SetOwnerWindow(0x1234);
    const std::string longFolder = "/tmp/" + std::string(1500, 'a');

    RecorderVideoSettings video;
    video.videoQuality = 1;
    video.fps = 20;
    video.scale = 0.75f;
    video.bframe = 2;
    video.gop = 12;
    video.profile = "main";
    video.tune = "zerolatency";
    video.control = 1;
    RecorderOutputSettings output;
    output.file = longFolder + "/video_.mp4";
    output.mp3File = "/tmp/a/audio.mp3";
    output.recordScreenNum = 2;
    output.isFollowPpt = true;

    struct Case {
        std::function<void()> send;
        std::string text;  // what the host gets, its terminating zero included
    };
    const Case cases[] = {
        {[&] { host.SendRecorderVideoSettings(video); },
         std::string(R"({"bframe":2,"bitrate":0,"command":0,"control":1,"fps":20,"gop":12,"profile":"main",)"
                     R"("scale":0.75,"tune":"zerolatency","videoQuality":1})") +
             '\0'},
        // A long folder goes whole: the text is not cut at 1023 bytes.
        {[&] { host.SendRecorderOutput(output); },
         std::string(R"({"clickShow":0,"command":1,"file":"\/tmp\/)") + std::string(1500, 'a') +
             R"(\/video_.mp4","isFollowPpt":1,"lightShow":0,"mouseShow":0,"mouseSize":100,"mp3File":"\/tmp\/a\/audio.mp3","recordScreenNum":2})" +
             '\0'},
        {[&] { host.SendRecorderStart(); }, std::string(R"({"command":2})") + '\0'},
        {[&] { host.SendRecorderStop(); }, std::string(R"({"command":3})") + '\0'},
        {[&] { host.IsRecorderRunning(); }, std::string(R"({"command":4})") + '\0'},
        {[&] { host.SendRecorderPause(); }, std::string(R"({"command":5})") + '\0'},
        {[&] { host.SendRecorderResume(); }, std::string(R"({"command":6})") + '\0'},
        {[&] { host.IsRecorderPaused(); }, std::string(R"({"command":7})") + '\0'},
        {[&] { host.SendAreaQuery(); }, R"({"command":8})"},
    };
    for (const Case& c : cases) {
        c.send();
        ASSERT_FALSE(fake.texts().empty());
        EXPECT_EQ(fake.texts().back(), c.text);
        EXPECT_EQ(fake.lastSender(), 0x1234u);
    }
}

TEST(RecorderHost, TheAnswersDecideTheSessionsStateAndAFailedStopIsNoLength) {
    struct Case {
        platform::LResult startAnswer, stopAnswer;
        bool recording;
        std::optional<std::int64_t> length;
    } const cases[] = {
        {1, 10042, true, 10042},
        {0, 0, false, 0},             // the host made no recorder: nothing records
        {1, -1, true, std::nullopt},  // the recording's file could not be finished
    };
    for (const Case& c : cases) {
        FakeHost fake([&c](const std::string& text) {
            if (text.find(R"("command":2)") != std::string::npos) return c.startAnswer;
            if (text.find(R"("command":3)") != std::string::npos) return c.stopAnswer;
            return platform::LResult{0};
        });
        SessionState session{StartupParams()};
        session.recordStarting = true;
        RecorderHost host(session);
        EXPECT_EQ(host.SendRecorderStart(), c.recording);
        EXPECT_FALSE(session.recordStarting);
        EXPECT_EQ(session.recordRunning, c.recording);
        EXPECT_EQ(session.IsRecording(), c.recording);
        EXPECT_EQ(host.SendRecorderStop(), c.length);
        EXPECT_EQ(host.GetStartTick(), 0);
    }
}

TEST(RecorderHost, WithoutAHostNothingRecordsAndNothingWaits) {
    lumo::test::LogCapture log;
    SessionState session{StartupParams()};
    session.recordStarting = true;
    RecorderHost host(session);
    EXPECT_FALSE(host.IsRecorderRunning());
    EXPECT_FALSE(host.IsRecorderPaused());
    EXPECT_FALSE(host.SendRecorderStart());
    EXPECT_FALSE(session.IsRecording());
    EXPECT_EQ(host.SendRecorderStop(), std::nullopt);
    EXPECT_EQ(host.SendRecorderResume(), 0);
    EXPECT_TRUE(log.contains(R"(no recorder host for {"command":4})")) << log.text();
}

// A host busy with a long stop answers no query: the query gives up at its
// time-out instead of holding its caller until the stop is through (here the
// stop holds until the query is back).
TEST(RecorderHost, AQueryToABusyHostEndsAtItsTimeOut) {
    std::promise<void> queried;
    std::shared_future<void> queryBack = queried.get_future().share();
    FakeHost fake([queryBack](const std::string& text) {
        if (text.find(R"("command":3)") != std::string::npos) queryBack.wait_for(60s);
        return platform::LResult{1};
    });
    SessionState session{StartupParams()};
    RecorderHost host(session);
    auto stop = std::async(std::launch::async, [&host] { return host.SendRecorderStop(); });
    std::this_thread::sleep_for(200ms);
    const auto asked = Clock::now();
    EXPECT_FALSE(host.IsRecorderRunning());
    EXPECT_GE(Seconds(Clock::now() - asked), RecorderHost::kQueryTimeoutMs / 1000.0 - 0.1);
    EXPECT_EQ(stop.wait_for(0s), std::future_status::timeout) << "the query waited for the stop";
    queried.set_value();
    EXPECT_EQ(stop.get(), 1);
}

TEST(RecorderHost, TheWaitForTheHostsWindowEndsWhenItShowsOrIsCancelled) {
    lumo::test::ProgramFolder program;  // no recorder host program in it
    SessionState session{StartupParams()};
    RecorderHost host(session);

    auto waiting = std::async(std::launch::async, [&host] { return host.StartRecorderHost(false); });
    std::this_thread::sleep_for(300ms);
    FakeHost fake([](const std::string&) { return 1; });
    // Unseen, the window would end the wait as false after its 51 rounds.
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(waiting.get());

    EXPECT_TRUE(host.StartRecorderHost(false)) << "a window that is there is taken";
}

TEST(RecorderHost, ACancelledWaitEndsAtOnce) {
    lumo::test::ProgramFolder program;
    SessionState session{StartupParams()};
    RecorderHost host(session);
    lumo::test::LogCapture log;
    auto waiting = std::async(std::launch::async, [&host] { return host.StartRecorderHost(true); });
    std::this_thread::sleep_for(300ms);
    host.CancelWait();
    ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(log.contains("recorder host wait cancelled")) << "the wait ran out instead: " << log.text();
    EXPECT_TRUE(host.WaitCancelled());
    host.AllowWait();
    EXPECT_FALSE(host.WaitCancelled());
}

}  // namespace

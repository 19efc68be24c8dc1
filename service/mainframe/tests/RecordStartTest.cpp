// The recording's set-up notices and the caption control on their own: what
// "remixType" tells the recognizer, and how the captions start and stop.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/tests/RecognizerDouble.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/peers/WindowPeerProcess.h"
#include "tests/support/LogCapture.h"
#include "tests/support/XvfbDisplay.h"

namespace {

UDPEventArgs Request(const std::string& word, const std::string& data) {
    return UDPEventArgs(word, 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

class RecordStartTest : public ::testing::Test {
protected:
    SessionState session{StartupParams()};
    RecognizerDouble recognizer;
    CaptionControl captions{recognizer, session};
    RecorderHost host{session};
    Toolbars toolbars;  // none made: nothing to tell
    RecordStart start{session, host, captions, toolbars};
};

TEST_F(RecordStartTest, TheAudioMixChoosesTheRecognizersSource) {
    struct Case {
        const char* data;
        int remixType, areaType, source;
    } const cases[] = {
        {R"({"areaType":1})", 0, 1, 0},  // the stored mix counts: the microphone
        {R"({"remixType":2})", 2, 1, 4},
        {R"({"remixType":"1","areaType":0})", 1, 0, 0},
        {R"({"remixType":3})", 3, 0, 0},  // no such mix: the source stays
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(start.OnRemixType(Request("remixType", c.data))) << c.data;
        EXPECT_EQ(start.GetRemixType(), c.remixType) << c.data;
        EXPECT_EQ(start.GetAreaType(), c.areaType) << c.data;
        EXPECT_EQ(recognizer.GetAudioSourceType(), c.source) << c.data;
    }
    EXPECT_ANY_THROW(start.OnRemixType(Request("remixType", R"({"remixType":"both"})")));
}

TEST_F(RecordStartTest, AStartWhileOneIsPreparedOrRunsIsNotTaken) {
    session.recordRunning = true;
    EXPECT_FALSE(start.OnStartConditionReady(Request("startConditionReady", "{}")));
    EXPECT_TRUE(start.WaitStartReady(0));
    EXPECT_FALSE(session.recordStarting);
}

TEST_F(RecordStartTest, TheCaptionsStartOnceWithTheLessonsModeAndStopOnce) {
    lumo::test::LogCapture log;
    session.translateType = 0;
    EXPECT_EQ(captions.StopMsc(false), 3);
    EXPECT_EQ(captions.StartMsc(6, "hot-1,hot-2", false), 0);
    EXPECT_TRUE(recognizer.IsStarted());
    EXPECT_EQ(recognizer.GetLanguage(), 6);
    EXPECT_TRUE(log.contains("micConState:0  translateType0")) << log.text();
    EXPECT_TRUE(log.contains("recognizer started: language 6 hotId hot-1,hot-2 mic 0 offline 0")) << log.text();
    EXPECT_EQ(captions.StartMsc(2, "", false), 3);
    EXPECT_EQ(captions.StopMsc(false), 0);
    EXPECT_FALSE(recognizer.IsStarted());
}

// A full-screen start puts the countdown on the recorded monitor (the first
// when that one is gone) and ends it once the client may start.
TEST_F(RecordStartTest, AFullScreenStartCountsDownOnTheRecordedMonitor) {
    lumo::test::XvfbDisplay display(2560, 800);
    ASSERT_EQ(0, display.run({"xrandr", "--setmonitor", "M1", "1280/300x800/190+0+0", "screen"}));
    ASSERT_EQ(0, display.run({"xrandr", "--setmonitor", "M2", "1280/300x800/190+1280+0", "none"}));
    // The recorder host's window is there: the start need not wait for it.
    const auto hostWindow = lumo::test::StartWindowPeer("--title", "Scrivo");
    std::mutex mutex;
    std::vector<std::string> seen;  // guarded by mutex
    const auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        seen.push_back(std::move(what));
    };
    start.SetCountdown({[&](int x, int y, int width, int height) {
                            note(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                                 std::to_string(height));
                        },
                        [&] { note("end"); },
                        {},
                        {}});
    struct Case {
        const char* recordWnd;
        const char* shown;
    } const cases[] = {{R"({"recordwnd":2})", "1280,0 1280x800"}, {R"({"recordwnd":3})", "0,0 1280x800"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordWnd);
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        start.OnRecordWnd(Request("recordwnd", c.recordWnd));
        ASSERT_TRUE(start.OnStartConditionReady(Request("startConditionReady", "{}")));
        ASSERT_TRUE(start.WaitStartReady(60000));
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, (std::vector<std::string>{c.shown, "end"}));
        session.recordStarting = false;
    }
}

}  // namespace

// The caption commands of the web-page client on their own: what reaches
// the recognizer, the main window's caption settings, and the answers that
// go back to the requester (a socket on 127.0.0.1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "service/floatbar/tests/ToolbarFixture.h"
#include "service/mainframe/CaptionCommands.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/tests/RecognizerDouble.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"

namespace {

class CaptionCommandsTest : public ::testing::Test {
protected:
    // How often the log holds the text so far.
    std::size_t Count(const std::string& part) const {
        const std::string text = log.text();
        std::size_t count = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
        return count;
    }

    UDPEventArgs Request(const std::string& word, const std::string& data, int id = 1) {
        return UDPEventArgs(word, id, data, requester.address(), ServiceActions());
    }

    lumo::test::ProgramFolder program;
    lumo::test::LoopbackSocket requester;
    lumo::test::LogCapture log;
    SessionState session{StartupParams()};
    RecognizerDouble recognizer;
    CaptionControl captions{recognizer, session};
    RecorderHost host{session};
    Toolbars toolbars;  // none made: nothing to tell
    RecordStart start{session, host, captions, toolbars};
    std::vector<std::string> fetched;
    CaptionCommands commands{
        session,
        captions,
        start,
        toolbars,
        {[] { return 42000; }, [this](const std::string& topic) { fetched.push_back(topic); }, {}}};
};

TEST_F(CaptionCommandsTest, StartTakesItsSettingsAndAlwaysAnswersZero) {
    struct Case {
        const char* data;
        const char* call;
        int languageCode, translateType;
        bool error;
    } const cases[] = {
        {R"({"language":1,"hotId":"37","translateType":0,"courseId":"c9"})", "start 1 37 0", 1, 0, false},
        {R"({"language":0,"hotId":"37"})", "start 2 37 0", 2, 1, false},  // 0 counts as not given
        {R"({"hotId":"37"})", "start 2  0", 2, 1, true},                  // a missing language fails the read
        {R"({"language":3,"hotId":"abc"})", "start 3  0", 3, 1, true},
        {"not json", "start 2  0", 2, 1, true},
    };
    for (const Case& c : cases) {
        session.languageCode = 2;
        session.translateType = 1;
        recognizer.calls.clear();
        const std::size_t errors = Count("get hotId or language error");
        EXPECT_TRUE(commands.OnStartMsc(Request("startmsc", c.data, 7))) << c.data;
        EXPECT_EQ(recognizer.calls, std::vector<std::string>{c.call}) << c.data;
        EXPECT_EQ(session.languageCode, c.languageCode) << c.data;
        EXPECT_EQ(session.translateType, c.translateType) << c.data;
        EXPECT_EQ(Count("get hotId or language error") > errors, c.error) << c.data;
        EXPECT_EQ(requester.next().value_or(""), R"({"data":{"startmsc":0},"id":7,"rsp":200})") << c.data;
        recognizer.Stop(false);
    }
    EXPECT_EQ(session.GetCourseId(), "c9");
    EXPECT_EQ(fetched.size(), std::size(cases));
    EXPECT_EQ(fetched.front(), "lumo-pavo-course");

    // Running already: the recognizer is left alone, the answer stays 0.
    recognizer.Start({});
    recognizer.calls.clear();
    EXPECT_TRUE(commands.OnStartMsc(Request("startmsc", R"({"language":1,"hotId":"5"})")));
    EXPECT_TRUE(recognizer.calls.empty());
    EXPECT_EQ(requester.next().value_or(""), R"({"data":{"startmsc":0},"id":1,"rsp":200})");
}

TEST_F(CaptionCommandsTest, StopAnswersWhatTheStopGaveAndThreeWhenNothingRuns) {
    EXPECT_TRUE(commands.OnStopMsc(Request("stopmsc", "{}", 8)));
    EXPECT_EQ(requester.next().value_or(""), R"({"data":{"stopmic":3},"id":8,"rsp":200})");
    recognizer.Start({});
    EXPECT_TRUE(commands.OnStopMsc(Request("stopmsc", "{}", 9)));
    EXPECT_EQ(requester.next().value_or(""), R"({"data":{"stopmic":0},"id":9,"rsp":200})");
    EXPECT_EQ(recognizer.calls.back(), "stop 0");
}

TEST_F(CaptionCommandsTest, ARestartChangesTheLanguageOfRunningCaptions) {
    struct Case {
        const char* data;
        int startLanguage;
        bool paused;
        std::vector<std::string> calls;
        int languageCode;  // from 2
    } const cases[] = {
        {R"({"language":6,"hotId":"9"})", 2, false, {"stop 1", "start 6 9 1"}, 5},
        {R"({"language":0})", 1, false, {"stop 1", "start 2  1"}, 2},  // 0: language 2, the code stays
        {R"({"language":4})", 2, false, {"stop 1", "start 4  1"}, 4},
        {R"({"language":9})", 2, false, {"stop 1", "start 9  1"}, 9},
        {R"({"language":2})", 2, false, {}, 2},  // the same language: nothing
        {R"({"language":7})", 2, true, {}, 5},   // paused: taken at the resume
    };
    for (const Case& c : cases) {
        session.languageCode = 2;
        recognizer.Start({c.startLanguage, "", false, false, false});
        if (c.paused) recognizer.Pause();
        recognizer.calls.clear();
        commands.OnRestartMsc(Request("restartmsc", c.data));
        EXPECT_EQ(recognizer.calls, c.calls) << c.data;
        EXPECT_EQ(session.languageCode, c.languageCode) << c.data;
        if (c.paused) {
            EXPECT_EQ(recognizer.GetLanguage(), 7);
        }
        recognizer.Stop(false);
    }
    recognizer.calls.clear();
    EXPECT_TRUE(commands.OnRestartMsc(Request("restartmsc", R"({"hotId":"1"})")));
    EXPECT_EQ(Count("Parse Received message:"), 1u) << log.text();
    EXPECT_TRUE(recognizer.calls.empty());
}

TEST_F(CaptionCommandsTest, OfflineAudioIsBracketedByTheNoticesWithFromWhileOnlineCaptionsRecord) {
    struct Case {
        const char* word;
        const char* data;
        bool recording;
        int translateType;
        std::vector<std::string> calls;
    } const cases[] = {
        {"offLine", R"({"from":"local"})", true, 0, {"offline-start"}},
        {"onLine", R"({"from":"local"})", true, 0, {"offline-end"}},
        {"offLine", R"({"from":"local"})", false, 0, {}},
        {"offLine", R"({"from":"local"})", true, 1, {}},
        {"onLine", R"({"from":"x"})", true, 1, {}},
    };
    for (const Case& c : cases) {
        session.recordRunning = c.recording;
        session.translateType = c.translateType;
        recognizer.calls.clear();
        const std::string word = c.word;
        const UDPEventArgs args = Request(word, c.data);
        word == "offLine" ? commands.OnOffLine(args) : commands.OnOnLine(args);
        EXPECT_EQ(recognizer.calls, c.calls) << c.word << " " << c.data;
    }
    session.recordRunning = false;
}

// The client's "offLine" while a recording with online captions runs and
// the toolbar's ball shows: one network reminder per recording.
class NetworkReminderTest : public testing::Test, public lumo::test::ToolbarFixture {
protected:
    UDPEventArgs OffLine() {
        return UDPEventArgs("offLine", 1, "{}", Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
    }

    SessionState session{StartupParams()};
    RecognizerDouble recognizer;
    CaptionControl captions{recognizer, session};
    RecorderHost host{session};
    Toolbars toolbars;
    RecordStart start{session, host, captions, toolbars};
    int reminders = 0;
    CaptionCommands commands{
        session, captions, start, toolbars, {[] { return 0; }, [](const std::string&) {}, [this] { ++reminders; }}};
};

TEST_F(NetworkReminderTest, OncePerRecordingWhileTheBallShowsAndAnEngineRuns) {
    toolbars.Create(owner.handle(), 72);
    session.recordRunning = true;
    session.translateType = 0;
    session.engineType = 2;
    commands.OnOffLine(OffLine());
    EXPECT_EQ(reminders, 0) << "the ball is hidden";

    toolbars.PostDisplayState(true, 1, -1);
    Drain();
    ASSERT_TRUE(toolbars.IsBallShown());
    struct Case {
        int engineType;
        bool armed;
        int reminders;
    } const cases[] = {
        {-1, true, 0},  // no engine: the notice is spent all the same
        {2, true, 1},
        {2, false, 0},  // the second of a recording
        {0, true, 0},   // the local engine: no reminder, nothing spent
    };
    for (const Case& c : cases) {
        session.engineType = c.engineType;
        session.netNoticeArmed = c.armed;
        reminders = 0;
        commands.OnOffLine(OffLine());
        EXPECT_EQ(reminders, c.reminders) << c.engineType << " " << c.armed;
    }
    EXPECT_TRUE(session.netNoticeArmed) << "engine 0 ends before the notice";
    session.recordRunning = false;
}

TEST_F(CaptionCommandsTest, TheEngineRangeComesFromTheConfigurationWhenEnabled) {
    struct Case {
        const char* config;
        std::vector<int> range;
    } const cases[] = {
        {R"({"VELMARO_CONFIG":{"MuEngineEnable":1,"EngineRange":"1,3,5"}})", {1, 3, 5}},
        {R"({"VELMARO_CONFIG":{"MuEngineEnable":0,"EngineRange":"1,3,5"}})", {}},
        {"{}", {}},
    };
    for (const Case& c : cases) {
        program.write("Velmaro.json", c.config);
        commands.ApplyEngineRange();
        EXPECT_EQ(recognizer.GetEngineRange(), c.range) << c.config;
    }
}

TEST_F(CaptionCommandsTest, TooMuchOfflineAudioMakesTheLessonsCaptionsOffline) {
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"maxOffLineCount":3,"maxOffLineRatio":20}})");
    struct Case {
        int count;
        double offlineMs, recordedMs;
        int result;
    } const cases[] = {
        {3, 20000, 100000, 0},  // equal values pass
        {4, 0, 100000, 2},
        {1, 20001, 100000, 2},
        {0, 0, 0, 0},  // an empty lesson
    };
    for (const Case& c : cases) {
        recognizer.SetOffline(c.count, c.offlineMs);
        EXPECT_EQ(recognizer.CheckOfflineRatio(c.recordedMs), c.result) << c.count << " " << c.offlineMs;
    }
}

}  // namespace

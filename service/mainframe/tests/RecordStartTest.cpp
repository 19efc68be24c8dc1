// The recording's set-up notices and the caption control on their own: what
// "remixType" tells the recognizer, and how the captions start and stop.
#include <gtest/gtest.h>

#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/tests/RecognizerDouble.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"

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

}  // namespace

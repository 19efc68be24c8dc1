// The companion link on its own: the update hand-over's quitting flag, and
// the transcription port that the guard reports.
#include <gtest/gtest.h>

#include "service/events/EventArgs.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/UdpActionNames.h"

namespace {

TEST(CompanionLink, OnlyAForcedUpdateTellsTheHeartbeatToLeaveTheClientAlone) {
    struct Case {
        bool hasUpdate, enforce;
        bool quitting;
    } const cases[] = {
        {false, false, false},
        {true, false, false},
        {true, true, true},
    };
    for (const Case& c : cases) {
        SessionState session{StartupParams()};
        CompanionLink companions(session);
        bool hidden = false;
        EXPECT_EQ(companions.BeginUpdate(UpdateEventArgs(c.hasUpdate, c.enforce, 1), [&] { hidden = true; }), 0);
        EXPECT_EQ(session.quitting, c.quitting) << c.enforce;
        EXPECT_EQ(hidden, c.enforce) << "a forced update hides the toolbar";
    }
}

TEST(CompanionLink, TheTranscriptionPortIsReadButABadOneEndsTheBranch) {
    SessionState session{StartupParams()};
    CompanionLink companions(session);
    const auto request = [](const std::string& data) {
        return UDPEventArgs("zhuanxiePort", 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
    };
    EXPECT_TRUE(companions.OnTranscribePort(request("{}")));
    EXPECT_TRUE(companions.OnTranscribePort(request(R"({"zhuanxiePort":40002})")));
    EXPECT_ANY_THROW(companions.OnTranscribePort(request(R"({"zhuanxiePort":"forty"})")));
}

}  // namespace

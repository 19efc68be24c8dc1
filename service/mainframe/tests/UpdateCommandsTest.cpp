// The update commands on their own, in a program folder of the test's own
// whose update client waits with an install record: a running recording
// keeps the service (and the test process) alive, and so does an answer of
// the check that comes while it runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/app/tests/ProgramFolder.h"
#include "platform/window/Window.h"
#include "service/events/EventArgs.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/UpdateCommands.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"

namespace {

UDPEventArgs Request(const std::string& data) {
    return UDPEventArgs("update", 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

class UpdateCommandsTest : public testing::Test {
protected:
    UpdateCommandsTest() {
        std::filesystem::create_directories(program.file("update"));
        program.write("update/info.json", "{}");
        session.recordRunning = true;
    }

    lumo::test::ProgramFolder program;
    SessionState session{StartupParams()};
    Toolbars toolbars;
    CompanionLink companions{session};
    UpdateCommands updates{session, toolbars, companions};
};

TEST_F(UpdateCommandsTest, InstallingWaitsForTheRecordingToEnd) {
    lumo::test::LogCapture log;
    EXPECT_FALSE(updates.OnUpdate(Request(R"({"install":true,"userName":"t","tgt":"x","operation":""})")));
    EXPECT_TRUE(log.contains("update not installed: a recording runs")) << log.text();
    EXPECT_FALSE(session.quitting);
    // A malformed request leaves the branch to the dispatcher's failure line.
    EXPECT_ANY_THROW(updates.OnUpdate(Request("{not json")));
}

TEST_F(UpdateCommandsTest, AnAnswerDuringARecordingChangesNothing) {
    for (const bool enforce : {false, true}) {
        for (const int requester : {0, 1}) {
            lumo::test::LogCapture log;
            UpdateEventArgs answer(true, enforce, requester);
            updates.OnUpdateEvent(nullptr, answer);
            EXPECT_TRUE(log.contains("update answer left: a recording runs")) << log.text();
            EXPECT_FALSE(session.quitting);
            EXPECT_EQ(platform::Window::findByTitle("Lumora自动更新"), 0u);
        }
    }
}

}  // namespace

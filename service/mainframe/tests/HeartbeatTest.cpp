// The heartbeat part on its own: when a silent web-page client counts as
// lost, and what the service does then. The tick count is the test's, so
// ten seconds of silence pass at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "common/app/tests/ProgramFolder.h"
#include "platform/TickCount.h"
#include "service/core/processes/WebUIProcess.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/Heartbeat.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/messaging/MqConnection.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

using Socket = lumo::test::LoopbackSocket;

// The tick count of the test, moved by hand.
class TestTicks {
public:
    TestTicks() {
        platform::TickCount::setSource([this] { return _now.load(); });
    }
    ~TestTicks() { platform::TickCount::setSource({}); }
    void advance(std::uint64_t ms) { _now += ms; }

private:
    std::atomic<std::uint64_t> _now{1000000};
};

TEST(Heartbeat, ASilentClientIsLostOnlyWhenNothingElseExplainsIt) {
    struct Case {
        const char* what;
        bool quitting, starting, quitRequested, clientAlive;
        bool lost;       // the loss is noticed
        bool restarted;  // what it had started is stopped and it is started again
    } const cases[] = {
        {"client gone", false, false, false, false, true, true},
        {"an update takes over", true, false, false, false, false, false},
        {"a recording start is prepared", false, true, false, false, false, false},
        {"the service is told to end", false, false, true, false, true, false},
        {"its process still runs", false, false, false, true, true, false},
    };
    lumo::test::ProgramFolder program;
    for (const Case& c : cases) {
        lumo::test::LogCapture log;
        TestTicks ticks;
        Socket client;
        Socket service;
        WebUIProcess::Instance().SetProcessId(0);

        StartupParams params;
        // No such program: the start is logged and fails.
        params.electronPath = program.file("duzori").wstring();
        params.servicePort = service.port();
        SessionState session(params);
        CompanionLink companions(session);
        MqConnection mq("never-read.xml");
        Toolbars toolbars;  // none: the heartbeat goes on without it
        Heartbeat heartbeat(session, companions, mq, toolbars);
        session.quitting = c.quitting;
        session.recordStarting = c.starting;
        session.quitRequested = c.quitRequested;
        heartbeat.Start();
        const std::string pid = c.clientAlive ? std::to_string(::getpid()) : "0";
        heartbeat.OnKeepAlive(
            UDPEventArgs("keeplive", 1, R"({"UIProcessID":)" + pid + "}", client.address(), ServiceActions()));
        ASSERT_TRUE(client.next()) << c.what;

        ticks.advance(10001);
        if (c.lost) {
            EXPECT_TRUE(lumo::test::WaitUntil([&] { return log.contains("nw lost connection!"); }, 10s)) << c.what;
        }
        if (c.restarted) {
            for (const char* word : {"stopmsc", "stoprecorder", "loginOut"}) {
                const auto notice = service.next();
                ASSERT_TRUE(notice) << c.what;
                EXPECT_NE(notice->find(std::string(R"("req":")") + word + "\""), std::string::npos) << *notice;
            }
            EXPECT_TRUE(lumo::test::WaitUntil([&] { return log.contains(program.file("duzori").string() + " "); }, 10s))
                << log.text();
        } else {
            EXPECT_EQ(service.next(500ms), std::nullopt) << c.what;
        }
        heartbeat.Stop();
        EXPECT_EQ(log.contains("nw lost connection!"), c.lost) << c.what;
        EXPECT_EQ(log.contains("cannot find duzori.exe restart"), c.restarted) << c.what;
    }
    WebUIProcess::Instance().SetProcessId(0);
}

}  // namespace

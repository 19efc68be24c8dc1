// The engine, network and clock notices: the clock check against a course
// server peer on loopback with the clock setter replaced, the engine check's
// answers to the web page's socket.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "common/app/tests/ProgramFolder.h"
#include "platform/SystemClock.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/EngineCommands.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/tests/RecognizerDouble.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using Outcome = ClockCheck::Outcome;
constexpr const char* kPath = "/lumo/checkoutNet.action";

// The clock setter of the test: what it was asked, and its answer.
class ClockSetter {
public:
    explicit ClockSetter(bool allowed = true) {
        platform::SystemClock::setSetter([this, allowed](std::chrono::system_clock::time_point when) {
            std::lock_guard lock(_mutex);
            _calls.push_back(std::chrono::system_clock::to_time_t(when));
            return allowed;
        });
    }
    ~ClockSetter() { platform::SystemClock::setSetter(nullptr); }
    std::vector<std::time_t> Calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::time_t> _calls;
};

std::string Answer(const std::string& code, long long offsetSeconds) {
    const long long ms = (static_cast<long long>(std::time(nullptr)) + offsetSeconds) * 1000 + 123;
    return R"({"code":)" + code + R"(,"time":)" + std::to_string(ms) + "}";
}

TEST(ClockCheck, OnlyACheckedAnswerFarFromTheClockSetsIt) {
    using Body = std::function<std::string()>;
    const auto fixed = [](std::string text) { return [text] { return text; }; };
    // An answer made when it is asked for, so that "now" is the server's now.
    const auto timed = [](std::string code, long long offset) {
        return [code, offset] { return Answer(code, offset); };
    };
    struct Case {
        const char* name;
        int status;
        Body body;
        Outcome outcome;
        std::optional<long long> setTo;  // seconds from now
    } cases[] = {
        {"300 s ahead", 200, timed(R"("0")", 300), Outcome::kSet, 300},
        {"300 s behind", 200, timed(R"("0")", -300), Outcome::kSet, -300},
        {"200 s ahead", 200, timed(R"("0")", 200), Outcome::kInTime, std::nullopt},
        {"code as a number", 200, timed("0", 300), Outcome::kSet, 300},
        {"code 1", 200, timed(R"("1")", 300), Outcome::kBadReply, std::nullopt},
        {"no code", 200, fixed(R"({"time":1000000000000})"), Outcome::kBadReply, std::nullopt},
        {"time as text", 200, fixed(R"({"code":"0","time":"1000000000000"})"), Outcome::kBadReply, std::nullopt},
        {"negative time", 200, fixed(R"({"code":"0","time":-5000})"), Outcome::kBadReply, std::nullopt},
        {"time beyond any clock", 200, fixed(R"({"code":"0","time":1e300})"), Outcome::kBadReply, std::nullopt},
        {"no JSON", 200, fixed("<html>proxy login</html>"), Outcome::kBadReply, std::nullopt},
        {"a JSON array", 200, fixed("[0]"), Outcome::kBadReply, std::nullopt},
        {"an error page", 500, timed(R"("0")", 300), Outcome::kBadReply, std::nullopt},
        {"a long body", 200, [] { return std::string(70000, ' ') + Answer(R"("0")", 300); }, Outcome::kBadReply,
         std::nullopt},
    };
    lumo::test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumo::test::HttpPeer server;
        server.route(kPath, [&](auto&, auto& response, auto&, int) {
            response.setStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(c.status));
            response.send() << c.body();
        });
        ClockSetter setter;
        const long long before = static_cast<long long>(std::time(nullptr));
        EXPECT_EQ(ClockCheck(10s).Run(server.url("/api/")), c.outcome);
        const long long after = static_cast<long long>(std::time(nullptr));
        EXPECT_EQ(server.requestsTo(kPath).size(), 1u);
        const std::vector<std::time_t> calls = setter.Calls();
        if (c.setTo) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_GE(calls[0], before + *c.setTo);
            EXPECT_LE(calls[0], after + *c.setTo);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
    EXPECT_TRUE(log.contains("time adjust result:1")) << log.text();
    EXPECT_TRUE(log.contains("time check: the answer's code is not 0")) << log.text();
    EXPECT_TRUE(log.contains("time check: the answer is no JSON object")) << log.text();
}

TEST(ClockCheck, NoServerNoAnswerOrARefusedSetterLeaveTheClock) {
    lumo::test::LogCapture log;
    ClockSetter setter;
    // Nothing listens there any more.
    std::string gone;
    {
        lumo::test::HttpPeer server;
        gone = server.url("/");
    }
    EXPECT_EQ(ClockCheck(10s).Run(gone), Outcome::kNoAnswer);
    EXPECT_EQ(ClockCheck(10s).Run(""), Outcome::kNoAnswer);
    EXPECT_EQ(ClockCheck(10s).Run("ftp://127.0.0.1/"), Outcome::kNoAnswer);
    {
        // A server that never finishes its answer: the time-out ends the wait.
        lumo::test::HttpPeer silent;
        lumo::test::FileOptions options;
        options.pauseAfter = 0;
        silent.route(kPath, silent.serveFile(Answer(R"("0")", 300), options));
        EXPECT_EQ(ClockCheck(300ms).Run(silent.url("/")), Outcome::kNoAnswer);
    }
    EXPECT_TRUE(setter.Calls().empty());
    EXPECT_TRUE(log.contains("time check: no answer")) << log.text();

    ClockSetter refused(false);
    lumo::test::HttpPeer server;
    server.route(kPath, [](auto&, auto& response, auto&, int) { response.send() << Answer(R"("0")", 600); });
    EXPECT_EQ(ClockCheck(10s).Run(server.url("/")), Outcome::kSetFailed);
    EXPECT_EQ(refused.Calls().size(), 1u);
    EXPECT_TRUE(log.contains("time adjust result:0")) << log.text();
}

class EngineCommandsTest : public testing::Test {
protected:
    EngineCommandsTest() { WebClientPort = webClient.port(); }
    ~EngineCommandsTest() override { WebClientPort = 55885; }

    static UDPEventArgs Request(const char* word, const std::string& data) {
        return UDPEventArgs(word, 7, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
    }

    lumo::test::ProgramFolder program;
    lumo::test::LoopbackSocket webClient;
    SessionState session{StartupParams()};
    RecognizerDouble recognizer;
};

TEST_F(EngineCommandsTest, TheEngineCheckAnswersOnceUntilItsResult) {
    lumo::test::LogCapture log;
    EngineCommands commands(session, recognizer);
    EXPECT_TRUE(commands.OnLocalEngineCon(Request("LocalEngineCon", "{}")));
    EXPECT_EQ(webClient.next(), R"({"data":{"result":0},"id":5004,"req":"LocalEngineConRes"})");
    EXPECT_TRUE(recognizer.calls.empty()) << "{} does not ask the recognizer";
    // Pending: a second one gets no answer.
    EXPECT_FALSE(commands.OnLocalEngineCon(Request("LocalEngineCon", R"({"zmxs":1})")));

    session.startedBySmartPen = true;
    EXPECT_TRUE(commands.OnCheckResult(Request("checkResult", R"({"result":1})")));
    EXPECT_TRUE(session.startedBySmartPen) << "only result 0 clears the smart pen's start";
    EXPECT_FALSE(commands.EngineCheckPending());

    // "zmxs", whatever its value, asks for the local engine.
    recognizer.engineCheck = 1;
    EXPECT_TRUE(commands.OnLocalEngineCon(Request("LocalEngineCon", R"({"zmxs":0})")));
    EXPECT_EQ(webClient.next(), R"({"data":{"result":1},"id":5004,"req":"LocalEngineConRes"})");
    EXPECT_EQ(recognizer.calls, std::vector<std::string>{"check 0"});
    EXPECT_TRUE(log.contains("Local engine valid1")) << log.text();

    EXPECT_TRUE(commands.OnCheckResult(Request("checkResult", R"({"result":0})")));
    EXPECT_FALSE(session.startedBySmartPen);

    // Not while a recording starts or runs.
    session.recordStarting = true;
    EXPECT_FALSE(commands.OnLocalEngineCon(Request("LocalEngineCon", "{}")));
    EXPECT_EQ(webClient.next(200ms), std::nullopt);
    EXPECT_FALSE(commands.EngineCheckPending());
}

TEST_F(EngineCommandsTest, EngineTypeAndTheNetworkLoss) {
    lumo::test::LogCapture log;
    EngineCommands commands(session, recognizer);
    EXPECT_TRUE(commands.OnEngineType(Request("EngineType", R"({"type":2})")));
    EXPECT_EQ(session.engineType, 2);
    EXPECT_TRUE(commands.OnEngineType(Request("EngineType", "{}")));
    EXPECT_EQ(session.engineType, 2);
    EXPECT_THROW(commands.OnEngineType(Request("EngineType", R"({"type":"cloud"})")), Poco::Exception);
    EXPECT_EQ(session.engineType, 2);

    struct Case {
        bool recording;
        int translateType;
        int engineType;
        bool notified;
    } cases[] = {{false, 0, 2, false}, {true, 1, 2, false}, {true, 0, 0, false}, {true, 0, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recording << c.translateType << c.engineType);
        session.recordRunning = c.recording;
        session.translateType = c.translateType;
        session.engineType = c.engineType;
        EXPECT_EQ(commands.OnNetStatusOffLine(Request("netStatusOffLine", "{}")), c.notified);
    }
    std::size_t notices = 0;
    for (const auto& entry : log.entries()) notices += entry.text.find("OnNeterr") != std::string::npos ? 1 : 0;
    EXPECT_EQ(notices, 1u) << log.text();
}

TEST_F(EngineCommandsTest, TheClockCheckRunsOffTheReceiveThreadOnceItWentThrough) {
    lumo::test::LogCapture log;
    lumo::test::HttpPeer server;
    std::mutex answerMutex;
    std::string answer = "not yet";
    server.route(kPath, [&](auto&, auto& response, auto&, int) {
        std::lock_guard lock(answerMutex);
        response.send() << answer;
    });
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + server.url("/api/") + R"("}})");
    ClockSetter setter;
    EngineCommands commands(session, recognizer);

    // A failed check leaves the next "setTime" its own check.
    EXPECT_FALSE(commands.OnSetTime(Request("setTime", "{}")));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return log.contains("接收命令:78处理结束"); }, 20s)) << log.text();
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return commands.TimeAdjustNeeded(); }, 20s));
    {
        std::lock_guard lock(answerMutex);
        answer = Answer(R"("0")", 300);
    }
    EXPECT_FALSE(commands.OnSetTime(Request("setTime", "{}")));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return setter.Calls().size() == 1; }, 20s));
    commands.StopThreads();
    EXPECT_FALSE(commands.TimeAdjustNeeded());
    EXPECT_TRUE(session.clockOk);
    // Through once: no more checks.
    EXPECT_FALSE(commands.OnSetTime(Request("setTime", "{}")));
    EXPECT_EQ(server.requestsTo(kPath).size(), 2u);
}

TEST_F(EngineCommandsTest, ARefusedClockMarksTheClockWrong) {
    lumo::test::HttpPeer server;
    server.route(kPath, [](auto&, auto& response, auto&, int) { response.send() << Answer(R"("0")", -900); });
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + server.url("/") + R"("}})");
    ClockSetter refused(false);
    EngineCommands commands(session, recognizer);
    commands.OnSetTime(Request("setTime", "{}"));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return !session.clockOk; }, 20s));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return commands.TimeAdjustNeeded(); }, 20s));
}

TEST_F(EngineCommandsTest, ASilentServerHoldsOnlyItsOwnCheck) {
    lumo::test::HttpPeer silent;
    lumo::test::FileOptions options;
    options.pauseAfter = 0;
    silent.route(kPath, silent.serveFile(Answer(R"("0")", 300), options));
    program.write("Velmaro.json", R"({"UPLOAD_CONFIG":{"ApiBaseUrl":")" + silent.url("/") + R"("}})");
    ClockSetter setter;
    EngineCommands commands(session, recognizer, ClockCheck(3s));
    // The command returns at once; while its check waits, a second one
    // starts nothing.
    EXPECT_FALSE(commands.OnSetTime(Request("setTime", "{}")));
    EXPECT_FALSE(commands.TimeAdjustNeeded());
    EXPECT_FALSE(commands.OnSetTime(Request("setTime", "{}")));
    ASSERT_TRUE(lumo::test::WaitUntil([&] { return commands.TimeAdjustNeeded(); }, 20s));
    EXPECT_EQ(silent.requestsTo(kPath).size(), 1u);
    EXPECT_TRUE(setter.Calls().empty());
}

}  // namespace

// The message-queue part on its own: what each queue message does to the
// session and tells the web-page client (a real socket on loopback), the
// gateway's "record" API, and the deferred start tasks. The connection is
// not made, so the queue is not asked for anything.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/MqBusiness.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackSocket.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kEmptyNotice = R"({"data":{},"id":60001,"req":""})";

// The web-page client's socket, named as its port while the test runs.
class WebClientSocket : public lumo::test::LoopbackSocket {
public:
    WebClientSocket() { WebClientPort = port(); }
    ~WebClientSocket() { WebClientPort = 55885; }
};

// What the part asked of the recording control.
struct Recording {
    int remoteStarts = 0;
    std::vector<std::string> switches;
    int namingShown = 0;
    bool namingClosed = true;
    std::vector<std::string> penMessages;
    int checkHidden = 0;

    MqBusiness::RecordingHooks Hooks() {
        return {[this] { ++remoteStarts; },
                [this](int state, const std::string& from) { switches.push_back(std::to_string(state) + from); },
                [this] { return namingClosed; },
                [this] { ++namingShown; },
                [this](const std::string& body) { penMessages.push_back(body); },
                [this] { ++checkHidden; }};
    }
};

std::string Login(const std::string& uid) {
    return R"(text before {"directives":"homeUserLoginSuccess","arg":{"userInfo":{"login_name":"ln","nick_name":"nn",)"
           R"("sso_tgt":"TGT-secret-9","uid":")" +
           uid + R"(","sso_mac":"m"}}})";
}

std::string LoginNotice(const std::string& word, const std::string& from, const std::string& uid) {
    return R"({"data":{"from":")" + from + R"(","isWyn":true,"loginCount":2,"loginName":"ln","mac":"m",)" +
           R"("tgt":"TGT-secret-9","userId":")" + uid + R"(","userName":"nn"},"id":60001,"req":")" + word + R"("})";
}

struct Step {
    const char* type;
    std::string body;
    std::optional<std::string> notice;  // what the client hears
};

struct MessageCase {
    const char* what;
    const char* appId;
    const char* origin;
    bool keepAliveSeen;
    std::vector<Step> steps;
    // What else holds afterwards.
    std::function<void(const SessionState&, const lumo::test::LogCapture&)> check = {};
};

TEST(MqBusiness, EachQueueMessageTellsTheClientWhatItMeans) {
    const MessageCase cases[] = {
        {"a log-in before the first keep-alive is not passed on",
         "wyn",
         "",
         false,
         {{"userInfo", Login("u1"), kEmptyNotice}}},
        {"a log-in", "wyn", "", true, {{"userInfo", Login("u1"), LoginNotice("loginSucess", "wyn", "u1")}}},
        {"a start request makes the next log-in open captions",
         "",
         "",
         true,
         {{"startRecord", R"({"from":"toolbar"})", kEmptyNotice},
          {"userInfo", Login("u1"), LoginNotice("openCaption", "wyn", "u1")},
          {"userInfo", Login("u1"), LoginNotice("loginSucess", "wyn", "u1")}}},
        {"the start origin goes with the first log-in only",
         "wyn",
         "smartPen",
         true,
         {{"userInfo", Login("u1"), LoginNotice("loginSucess", "smartPen", "u1")},
          {"userInfo", Login("u1"), LoginNotice("loginSucess", "wyn", "u1")}}},
        {"the wyn product's exit",
         "wyn",
         "",
         true,
         {{"appExit", R"({"appExit":1})", R"({"data":{"from":"wyn"},"id":60001,"req":"appQuit"})"}}},
        {"another product's exit", "", "", true, {{"appExit", R"({"appExit":1})", kEmptyNotice}}},
        {"the home page's log-out",
         "wyn",
         "",
         true,
         {{"userInfo", R"({"directives":"homeUserLogoutSuccess"})",
           R"({"data":{"from":"wyn"},"id":60001,"req":"loginOut"})"}}},
        {"other directives", "wyn", "", true, {{"userInfo", R"({"directives":"other"})", kEmptyNotice}}},
        {"no object", "wyn", "", true, {{"userInfo", "plain text", std::nullopt}}},
        {"no directives", "wyn", "", true, {{"userInfo", R"({"arg":1})", std::nullopt}}},
        {"a log-in without its user's name",
         "wyn",
         "",
         true,
         {{"userInfo", R"({"directives":"homeUserLoginSuccess","arg":{"userInfo":{"uid":"u"}}})", std::nullopt}},
         [](const SessionState&, const lumo::test::LogCapture& log) { EXPECT_TRUE(log.contains("MQMessage fail")); }},
        {"the course",
         "",
         "",
         true,
         {{"course", R"(x{"courseId":"c-7","n":1})", kEmptyNotice}},
         [](const SessionState& session, const lumo::test::LogCapture&) { EXPECT_EQ(session.GetCourseId(), "c-7"); }},
        {"no course object",
         "",
         "",
         true,
         {{"course", R"({"n":1,"courseId":"c-7"})", std::nullopt}},
         [](const SessionState& session, const lumo::test::LogCapture&) { EXPECT_EQ(session.GetCourseId(), ""); }},
        {"listen and write",
         "",
         "",
         true,
         {{"listenWrite", R"({"directives":"listenWrite","status":true})", kEmptyNotice},
          {"listenWrite", R"({"directives":"other","status":false})", kEmptyNotice}},
         [](const SessionState& session, const lumo::test::LogCapture&) { EXPECT_TRUE(session.listenWriteActive); }},
        {"the smart pen", "", "", true, {{"messagePen", R"({"directives":"x"})", std::nullopt}}},
    };
    for (const MessageCase& c : cases) {
        WebClientSocket client;
        StartupParams params;
        params.appId = c.appId;
        params.from = c.origin;
        SessionState session(params);
        session.awaitingFirstKeepAlive = !c.keepAliveSeen;
        Recording recording;
        MqBusiness mq(session, "never-read.xml", recording.Hooks());
        lumo::test::LogCapture log;
        for (const Step& step : c.steps) {
            mq.OnMqMessage(step.type, step.body);
            EXPECT_EQ(client.next(step.notice ? 10s : 300ms), step.notice) << c.what << ": " << step.type;
        }
        EXPECT_EQ(log.text().find("TGT-secret-9"), std::string::npos) << c.what;
        if (c.check) c.check(session, log);
    }
}

TEST(MqBusiness, OnlyTheHomePagesLogOutOfItsProductHidesTheEnvironmentCheck) {
    for (const std::string product : {"wyn", ""}) {
        WebClientSocket client;
        StartupParams params;
        params.appId = product;
        SessionState session(params);
        Recording recording;
        MqBusiness mq(session, "never-read.xml", recording.Hooks());
        mq.OnMqMessage("userInfo", R"({"directives":"homeUserLogoutSuccess"})");
        EXPECT_EQ(recording.checkHidden, product == "wyn" ? 1 : 0) << product;
    }
}

TEST(MqBusiness, PendingStartsRunOnceTheTeachersLogInArrives) {
    WebClientSocket client;
    StartupParams params;
    params.appId = "wyn";
    params.userId = "u1";
    SessionState session(params);
    session.awaitingFirstKeepAlive = false;
    Recording recording;
    MqBusiness mq(session, "never-read.xml", recording.Hooks());

    mq.StartBySmartPen();
    mq.StartBySmartPen();
    mq.StartRemoteBusiness();
    EXPECT_TRUE(session.fullScreenForced);
    // Another teacher's log-in runs nothing.
    mq.OnMqMessage("userInfo", Login("u2"));
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(recording.switches.empty());

    lumo::test::LogCapture log;
    mq.OnMqMessage("userInfo", Login("u1"));
    EXPECT_TRUE(log.contains("future valid:1--1"));
    EXPECT_EQ(recording.switches, std::vector<std::string>{"0smartPen"});
    EXPECT_EQ(client.next(), R"({"data":{"cmdtype":"c2nw_startrecord","from":"middle-homework"},"id":60009,)"
                             R"("req":"clientcmd"})");
    EXPECT_EQ(client.next(), LoginNotice("loginSucess", "wyn", "u1"));

    // Run once: a later log-in finds nothing pending.
    mq.OnMqMessage("userInfo", Login("u1"));
    EXPECT_TRUE(log.contains("future valid:0--0"));
    EXPECT_EQ(recording.switches.size(), 1u);
    EXPECT_EQ(client.next(), LoginNotice("loginSucess", "wyn", "u1"));

    // While a lesson waits for its name, the naming window comes first.
    recording.namingClosed = false;
    mq.StartRemoteBusiness();
    mq.RunPendingStartTasks();
    EXPECT_EQ(recording.namingShown, 1);
    EXPECT_EQ(client.next(300ms), std::nullopt);
}

UDPEventArgs ThirdBusiness(const std::string& data) {
    return UDPEventArgs("thirdbusiness", 60009, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

TEST(MqBusiness, TheRecordApiAnswersQueriesAndTakesStarts) {
    struct Case {
        const char* what;
        bool recording;
        std::string data;
        std::string answer;  // the callback's log line, "" for none
        int remoteStarts;
    };
    const Case cases[] = {
        {"a query while idle", false, R"({"sRequestid":"r1","sCmd":"record","sParas":"{\"op\":\"query\"}"})",
         R"(send callback id:r1--{"op":"query","retCode":"0","retMes":"未开启录制"})", 0},
        {"a query while recording", true, R"({"sRequestid":"r2","sParas":"{\"op\":\"query\"}"})",
         R"(send callback id:r2--{"op":"query","retCode":"-1","retMes":"微课已在录制中"})", 0},
        {"a start while recording", true,
         R"({"sRequestid":"r3","sParas":"{\"op\":\"start\",\"microVideoName\":\"%E8%AF%BE\"}"})",
         R"(send callback id:r3--{"microVideoName":"%E8%AF%BE","op":"start","retCode":"-1",)"
         R"("retMes":"执行失败，微课已在录制中"})",
         0},
        {"a start", false,
         R"({"sRequestid":"r4","sParas":"{\"op\":\"start\",\"microVideoName\":\"%E8%AF%BE\",\"hwInfo\":{\"k\":1}}"})",
         "", 1},
        {"a start without its name", false, R"({"sRequestid":"r5","sParas":"{\"op\":\"start\"}"})", "", 0},
        {"a stop", false, R"({"sRequestid":"r6","sParas":"{\"op\":\"stop\"}"})", "", 0},
        {"no arguments", false, R"({"sRequestid":"r7"})", "", 0},
        {"no id", false, R"({"sParas":"{\"op\":\"query\"}"})",
         R"(send callback id:--{"op":"query","retCode":"0","retMes":"未开启录制"})", 0},
    };
    for (const Case& c : cases) {
        SessionState session{StartupParams()};
        session.recordRunning = c.recording;
        Recording recording;
        MqBusiness mq(session, "never-read.xml", recording.Hooks());
        lumo::test::LogCapture log;
        EXPECT_TRUE(mq.OnThirdBusiness(ThirdBusiness(c.data))) << c.what;
        if (c.answer.empty()) {
            EXPECT_FALSE(log.contains("send callback")) << c.what;
        } else {
            EXPECT_TRUE(log.contains(c.answer)) << c.what << "\n" << log.text();
        }
        EXPECT_EQ(recording.remoteStarts, c.remoteStarts) << c.what;
        const MqBusiness::GatewayStart start = mq.PendingGatewayStart();
        if (c.remoteStarts == 1) {
            EXPECT_EQ(start.courseName, "课");
            EXPECT_EQ(start.request.getValue<std::string>("retCode"), "0");
            EXPECT_EQ(start.request.getValue<std::string>("retMes"), "执行成功");
            EXPECT_EQ(start.request.getValue<std::string>("sRequestid"), "r4");
            EXPECT_EQ(start.courseInfo.getValue<int>("k"), 1);
        } else {
            EXPECT_EQ(start.request.size(), 0u) << c.what;
        }
    }
    SessionState session{StartupParams()};
    Recording recording;
    MqBusiness mq(session, "never-read.xml", recording.Hooks());
    EXPECT_ANY_THROW(mq.OnThirdBusiness(ThirdBusiness(R"({"sRequestid":"r8","sParas":"not json"})")));
    EXPECT_ANY_THROW(mq.OnThirdBusiness(
        ThirdBusiness(R"({"sParas":"{\"op\":\"start\",\"microVideoName\":\"a\",\"hwInfo\":[1]}"})")));
}

}  // namespace

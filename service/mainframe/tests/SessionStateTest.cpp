// The session part: log-in and log-out as the web-page client reports
// them, told to a real upload-tool socket on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/UdpActionNames.h"
#include "tests/support/LoopbackSocket.h"

namespace {

using namespace std::chrono_literals;

// The upload tool's socket, named as its port while the test runs.
class UploadToolSocket : public lumo::test::LoopbackSocket {
public:
    UploadToolSocket() { UploadToolPort = port(); }
    ~UploadToolSocket() { UploadToolPort = 56500; }
};

UDPEventArgs Request(const std::string& word, const std::string& data) {
    return UDPEventArgs(word, 1, data, Poco::Net::SocketAddress("127.0.0.1", 9), ServiceActions());
}

std::string Login(const std::string& userId) {
    return R"({"userId":")" + userId + R"(","subject":"s","className":"c","phase":"p","userName":"%E7%8E%8B+n"})";
}

TEST(SessionState, TheUploadToolHearsOfEachNewUserAndOfTheLogOut) {
    UploadToolSocket uploadTool;
    StartupParams params;
    params.userId = "from-start";
    SessionState session(params);
    int closed = 0;
    int penRequests = 0;
    int taskRuns = 0;
    const auto close = [&] { ++closed; };
    int cleared = 0;
    const auto clear = [&] { ++cleared; };
    std::string shown;  // what the toolbar was last given: "id/name"
    int diskChecks = 0;
    std::vector<std::string> listUsers;  // what the upload list was given
    int listResets = 0;
    const SessionState::LoginActions actions{
        [&] { ++penRequests; }, [&](const std::string& id, const std::string& name) { shown = id + "/" + name; },
        [&] { ++taskRuns; }, [&] { ++diskChecks; }, [&](const std::string& id) { listUsers.push_back(id); }};

    struct Step {
        const char* what;
        const char* word;  // "recharge" or "loginOut"
        std::string data;
        std::optional<std::string> told;  // what the upload tool hears
        std::string user;                 // GetUserId afterwards
        int closed;                       // log-outs that closed the windows (and cleared the toolbar) so far
        int penRequests;                  // smart-pen status requests so far
        int taskRuns;                     // runs of the pending start tasks so far
        std::string shown;                // the user the toolbar shows
    };
    const Step steps[] = {
        {"log-out before the client named a user", "loginOut", "{}", std::nullopt, "from-start", 0, 0, 0, ""},
        {"log-in", "recharge", Login("t-1"), R"({"data":{"userid":"t-1"},"id":1102,"req":"userlogin"})", "t-1", 0, 1, 1,
         "t-1/王 n"},
        {"the same user again", "recharge", Login("t-1"), std::nullopt, "t-1", 0, 2, 2, "t-1/王 n"},
        {"an empty user", "recharge", Login(""), R"({"data":{"userid":""},"id":1102,"req":"userlogin"})", "", 0, 3, 2,
         "t-1/王 n"},
        {"the reported user again", "recharge", Login("t-1"), std::nullopt, "t-1", 0, 4, 3, "t-1/王 n"},
        {"log-out", "loginOut", "{}", R"({"data":{"userid":""},"id":1102,"req":"userlogout"})", "", 1, 4, 3,
         "t-1/王 n"},
        {"log-in after the log-out", "recharge", Login("t-2"),
         R"({"data":{"userid":"t-2"},"id":1102,"req":"userlogin"})", "t-2", 1, 5, 4, "t-2/王 n"},
    };
    for (const Step& step : steps) {
        const UDPEventArgs args = Request(step.word, step.data);
        EXPECT_TRUE(std::string(step.word) == "recharge" ? session.OnUserLogin(args, actions)
                                                         : session.OnLoginOut(clear, close, [&] { ++listResets; }))
            << step.what;
        EXPECT_EQ(uploadTool.next(step.told ? 10s : 300ms), step.told) << step.what;
        EXPECT_EQ(session.GetUserId(), step.user) << step.what;
        EXPECT_EQ(closed, step.closed) << step.what;
        EXPECT_EQ(cleared, step.closed) << step.what;
        EXPECT_EQ(penRequests, step.penRequests) << step.what;
        EXPECT_EQ(taskRuns, step.taskRuns) << step.what;
        EXPECT_EQ(shown, step.shown) << step.what;
    }
    // The disk is checked when a user comes after nobody; the list hears of
    // each user the upload tool hears of, and is emptied by the log-out.
    EXPECT_EQ(diskChecks, 2);
    EXPECT_EQ(listUsers, (std::vector<std::string>{"t-1", "", "t-2"}));
    EXPECT_EQ(listResets, 1);
}

TEST(SessionState, ABadLogInLeavesTheUserAsItWasAndTellsNobody) {
    UploadToolSocket uploadTool;
    SessionState session{StartupParams()};
    int penRequests = 0;
    int taskRuns = 0;
    for (const char* data : {R"({"subject":"s"})", "[]", "not json"}) {
        EXPECT_ANY_THROW(session.OnUserLogin(Request("recharge", data), {[&] { ++penRequests; },
                                                                         [](const std::string&, const std::string&) {
                                                                             ADD_FAILURE()
                                                                                 << "a bad log-in shows nobody";
                                                                         },
                                                                         [&] { ++taskRuns; },
                                                                         {},
                                                                         {}}))
            << data;
        EXPECT_EQ(session.GetUserId(), "") << data;
    }
    // The pen's status is asked for before "data" is read.
    EXPECT_EQ(penRequests, 3);
    EXPECT_EQ(taskRuns, 0);
    EXPECT_EQ(uploadTool.next(300ms), std::nullopt);
}

TEST(SessionState, TheStartFileKeepsWhatAnUpdateDoesNotName) {
    lumo::test::ProgramFolder program;
    StartupParams params;
    params.appId = "a";
    params.isShowWnd = false;
    params.userName = "before";
    params.tgt = "TGT-1";
    params.operation = "openCaption";
    SessionState session(params);
    Poco::JSON::Object install;
    install.set("userName", "t1");
    session.WriteStartInfo(install);
    std::ifstream in(program.file("startInfo.json"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, R"({"appId":"a","isShowWnd":false,"operation":"openCaption","tgt":"TGT-1","userName":"t1"})"
                    "\r\n");
    EXPECT_EQ(session.GetStartParams().userName, "t1");
}

TEST(SessionState, TheStartOriginIsTakenOnce) {
    StartupParams params;
    params.from = "smartPen";
    SessionState session(params);
    EXPECT_EQ(session.TakeStartOrigin(), "smartPen");
    EXPECT_EQ(session.TakeStartOrigin(), "");
}

TEST(SessionState, TheClassroomsCourseRecordCountsForItsUserOrWhenNobodyIsLoggedIn) {
    UploadToolSocket uploadTool;
    struct Case {
        const char* what;
        const char* startUser;  // the start parameters' user, logged in from the start
        const char* startRecord;
        const char* obq;             // "obqCourseId" data
        const char* login;           // then logs in, when not empty
        const char* lessonCourseId;  // CourseIdOfLesson with course id "C"
        const char* afterReset;      // after ResetCourseRecordId
    } const cases[] = {
        {"nobody logged in", "", "", R"({"courserecord_id":"c7","userId":"u1"})", "", "C|", "C|"},
        {"the start's user", "u1", "s1", "{}", "", "C|s1", "C|s1"},
        {"the classroom names the logged-in user", "u1", "s1", R"({"courserecord_id":"c7","userId":"u1"})", "", "C|c7",
         "C|s1"},
        {"the classroom names another user", "u2", "s1", R"({"courserecord_id":"c7","userId":"u1"})", "", "C|s1",
         "C|s1"},
        {"the named user logs in later", "u2", "s1", R"({"courserecord_id":"c7","userId":"u1"})", "u1", "C|c7", "C|"},
        {"no record named", "u1", "s1", R"({"userId":"u1"})", "", "C|", "C|s1"},
    };
    for (const Case& c : cases) {
        StartupParams params;
        params.userId = c.startUser;
        params.courseRecordId = c.startRecord;
        SessionState session(params);
        session.SetCourseId("C");
        EXPECT_TRUE(session.OnObqCourseId(Request("obqCourseId", c.obq))) << c.what;
        if (c.login[0] != '\0') {
            session.OnUserLogin(Request("recharge", Login(c.login)),
                                {[] {}, [](const std::string&, const std::string&) {}, [] {}, {}, {}});
            uploadTool.next(1s);
        }
        EXPECT_EQ(session.CourseIdOfLesson(), c.lessonCourseId) << c.what;
        session.ResetCourseRecordId();
        EXPECT_EQ(session.CourseIdOfLesson(), c.afterReset) << c.what;
    }
    SessionState session{StartupParams()};
    EXPECT_ANY_THROW(session.OnObqCourseId(Request("obqCourseId", "not json")));
}

}  // namespace

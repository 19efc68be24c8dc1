// The start parameters from the command line's forms and from the start-up
// file.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/app/tests/ProgramFolder.h"
#include "service/core/startup/StartupParams.h"
#include "tests/support/LogCapture.h"

// The cases name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

struct Expected {
    std::string appId;
    bool isShowWnd = true;
    std::string userName;
    std::string tgt;
    std::string operation;
    std::string courseRecordId;
    std::wstring electronPath;
    std::string userId;
    std::string from;
};

void ExpectParams(const StartupParams& p, const Expected& e, const std::string& name) {
    EXPECT_EQ(p.appId, e.appId) << name;
    EXPECT_EQ(p.isShowWnd, e.isShowWnd) << name;
    EXPECT_EQ(p.userName, e.userName) << name;
    EXPECT_EQ(p.tgt, e.tgt) << name;
    EXPECT_EQ(p.operation, e.operation) << name;
    EXPECT_EQ(p.courseRecordId, e.courseRecordId) << name;
    EXPECT_EQ(p.electronPath, e.electronPath) << name;
    EXPECT_EQ(p.userId, e.userId) << name;
    EXPECT_EQ(p.from, e.from) << name;
}

TEST(ParseCommandLine, ArgumentForms) {
    struct Case {
        std::vector<std::string> args;  // after the program path
        Expected params;
        bool readsStartInfo;
        int wynMode;
    };
    const Case cases[] = {
        {{}, {}, true, 0},
        {{"one"}, {}, true, 0},
        {{"a", "b"}, {}, false, 0},
        {{"x", "show", "y"}, {.appId = "x", .isShowWnd = true, .userName = "x", .tgt = "show"}, false, 0},
        {{"u", "ticket", "y"}, {.appId = "u", .isShowWnd = false, .userName = "u", .tgt = "ticket"}, false, 0},
        {{"u", "https://lumora.com/t", "y"},
         {.appId = "otherClient",
          .isShowWnd = false,
          .userName = "u",
          .tgt = "https://lumora.com/t",
          .operation = "openCaption"},
         false,
         0},
        {{"app", "show", "op", "z"}, {.appId = "app", .isShowWnd = true, .operation = "op"}, false, 0},
        {{"app", "hide", "op", "z"}, {.appId = "app", .isShowWnd = false, .operation = "op"}, false, 0},
        {{"a", "b", "c", "d", "e"}, {}, false, 0},
        {{"app", "show", "user", "tgt", "op", "--courserecord_id= 42 ", "--userId=7", "--userId=last"},
         {.appId = "app",
          .isShowWnd = true,
          .userName = "user",
          .tgt = "tgt",
          .operation = "op",
          .courseRecordId = "42",
          .userId = "7"},
         false,
         0},
        {{"--pp=wyn", "--from=abc", "--mode=2"},
         {.appId = "wyn", .isShowWnd = false, .operation = "openCaption", .from = "abc"},
         false,
         1},
        {{"--pp=wyn", "--from=abc"}, {.appId = "wyn", .isShowWnd = false}, false, 1},
        {{"--pp=wyn"}, {.appId = "wyn", .isShowWnd = false}, true, 1},
        {{"--pp=wyn", "--electronPath=  /opt/x=y  ", "--mode=1", "end"},
         {.appId = "wyn", .isShowWnd = false, .electronPath = L"/opt/x=y"},
         false,
         1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{"/opt/lumo/Velmaro"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string name;
        for (const auto& a : argv) name += a + " ";
        StartupParams params;
        params.appId = "stale";
        lumo::test::LogCapture log;
        EXPECT_EQ(ParseCommandLine(argv, params), c.readsStartInfo) << name;
        ExpectParams(params, c.params, name);
        EXPECT_EQ(params.wynMode, c.wynMode == 1) << name;
    }
}

TEST(ParseCommandLine, TheTicketNeverReachesTheLog) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"/p/Velmaro", "user", "TGT-77-secret", "z"},
          std::vector<std::string>{"/p/Velmaro", "app", "show", "user", "TGT-77-secret", "op", "--userId=1"}}) {
        lumo::test::LogCapture log;
        StartupParams params;
        ParseCommandLine(argv, params);
        EXPECT_EQ(params.tgt, "TGT-77-secret");
        EXPECT_TRUE(log.contains("qorv_Velmaro::argCount!")) << log.text();
        EXPECT_TRUE(log.contains("user")) << log.text();
        EXPECT_FALSE(log.contains("TGT-77-secret")) << log.text();
    }
}

// A start of five arguments takes no ticket, nor does a "--pp=wyn" start;
// where a caller put one anyway, the log does not show it either.
TEST(ParseCommandLine, ATicketWhereNoFormTakesItStaysOutOfTheLogToo) {
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"/p/Velmaro", "app", "show", "user", "TGT-78-secret", "op"},
          std::vector<std::string>{"/p/Velmaro", "user", "TGT-78-secret", "--pp=wyn"},
          std::vector<std::string>{"/p/Velmaro", "app", "show", "user", "TGT-78-secret", "--pp=wyn", "--from=x"}}) {
        lumo::test::LogCapture log;
        StartupParams params;
        ParseCommandLine(argv, params);
        EXPECT_EQ(params.tgt, "");
        EXPECT_TRUE(log.contains("qorv_Velmaro::argCount!")) << log.text();
        EXPECT_TRUE(log.contains("user")) << log.text();
        EXPECT_FALSE(log.contains("TGT-78-secret")) << log.text();
    }
}

TEST(ReadStartInfo, TakesTheValuesAndDeletesTheFile) {
    lumo::test::ProgramFolder program;
    program.write("startInfo.json", R"({"userName":"u","tgt":"t-secret","isShowWnd":false,"appId":"a"})");
    StartupParams params;
    params.operation = "kept";
    lumo::test::LogCapture log;
    ReadStartInfo(StartInfoPath(), params);
    ExpectParams(params, {.appId = "a", .isShowWnd = false, .userName = "u", .tgt = "t-secret", .operation = "kept"},
                 "startInfo");
    EXPECT_FALSE(std::filesystem::exists(program.file("startInfo.json")));
    EXPECT_FALSE(log.contains("t-secret")) << log.text();
}

TEST(ReadStartInfo, BadFilesAreLeftAndChangeNothing) {
    struct Case {
        const char* name;
        const char* text;
        bool logged;
    } const cases[] = {
        {"empty object", "{}", false},
        {"empty file", "", false},
        {"not JSON", "{\"userName\":", true},
        {"array", "[1]", true},
    };
    for (const auto& c : cases) {
        lumo::test::ProgramFolder program;
        program.write("startInfo.json", c.text);
        StartupParams params;
        params.userName = "before";
        lumo::test::LogCapture log;
        ReadStartInfo(StartInfoPath(), params);
        EXPECT_EQ(params.userName, "before") << c.name;
        EXPECT_TRUE(std::filesystem::exists(program.file("startInfo.json"))) << c.name;
        EXPECT_EQ(log.contains("startInfo.json is not a JSON object"), c.logged) << c.name << log.text();
    }
}

TEST(ReadStartInfo, OperationAndMembersOfOtherTypes) {
    lumo::test::ProgramFolder program;
    program.write("startInfo.json", R"({"userName":1,"isShowWnd":"yes","appId":"a","operation":"openCaption"})");
    StartupParams params;
    ReadStartInfo(StartInfoPath(), params);
    ExpectParams(params, {.appId = "a", .isShowWnd = true, .operation = "openCaption"}, "types");
    EXPECT_FALSE(std::filesystem::exists(program.file("startInfo.json")));
}

TEST(StartInfoPath, InTheProgramFolder) {
    lumo::test::ProgramFolder program;
    EXPECT_EQ(StartInfoPath(), program.file("startInfo.json").string());
}

}  // namespace

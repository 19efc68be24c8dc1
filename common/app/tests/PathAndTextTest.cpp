// Paths of the running program, wide-string helpers, code pages and the
// narrow log handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/app/NarrowLogHandler.h"
#include "common/app/WideString.h"
#include "common/log/Log.h"
#include "tests/support/TestFolders.h"

using namespace lumo::app;

namespace {

TEST(ModulePath, ResolveRelativePath) {
    struct Case {
        const wchar_t* base;
        const wchar_t* rel;
        const wchar_t* resolved;
    };
    const Case cases[] = {
        {L"/Prog/bin/", L"startInfo.json", L"/Prog/bin/startInfo.json"},
        {L"/Prog/bin/", L"./log/a.log", L"/Prog/bin/log/a.log"},
        {L"/Prog/bin/", L".\\log\\a.log", L"/Prog/bin/log/a.log"},
        {L"/Prog/bin/", L"../update\\x.exe", L"/Prog/update/x.exe"},
        {L"/Prog/bin/", L"..\\\\update\\\\x", L"/Prog/update/x"},
        {L"/Prog/bin/", L"../../../x", L"/x"},
        {L"/Prog/bin/", L"a/../b", L"/Prog/a/b"},  // every "../" climbs, wherever it stands
        {L"/Prog/bin", L"x", L"/Prog/bin/x"},
        {L"/Prog/ /bin/", L"x", L"/Prog/bin/x"},  // a piece of blanks is dropped
        {L"/Prog/\u3000bin\u00A0/", L"x", L"/Prog/bin/x"},
        {L"//Prog//bin/", L"x", L"/Prog/bin/x"},
        {L"/", L"../x", L"/x"},
        {L"relative/dir", L"x", L""},
        {L"", L"x", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveRelativePath(c.base, c.rel), c.resolved) << c.base << " + " << c.rel;
    }
}

TEST(ModulePath, ProgramPathAndFolders) {
    std::wstring path;
    std::wstring dir;
    GetModulePathW(path);
    GetModuleDirW(dir);
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").wstring());
    EXPECT_EQ(dir + L"app_tests", path);
    std::string narrow;
    EXPECT_EQ(GetModuleDirA(narrow), WideToMultiByte(dir, CP_UTF8));
    EXPECT_EQ(DirOfPath(L"/a/b.exe"), L"/a/");
    EXPECT_EQ(DirOfPath(L"b.exe"), L"");
    EXPECT_EQ(DirOfPathA("/a/b/"), "/a/b/");
}

TEST(WideString, TrimReplaceStartsWith) {
    std::wstring text = L" \t a b \r\n";
    EXPECT_EQ(TrimWide(text), L"a b");
    std::wstring blanks = L"   ";
    EXPECT_EQ(TrimWide(blanks), L"");
    EXPECT_TRUE(StartsWith(L"ABC", L"ab", false));
    EXPECT_FALSE(StartsWith(L"ABC", L"ab", true));
    EXPECT_FALSE(StartsWith(L"AB", L"abc", false));

    std::wstring r = L"aaa";
    ReplaceAll(r, 0, L"a", L"aa", true);  // searching on after each replacement
    EXPECT_EQ(r, L"aaaaaa");
    std::wstring once = L"x.y.z";
    ReplaceAll(once, 2, L".", L"/", false);
    EXPECT_EQ(once, L"x.y/z");
    ReplaceAll(once, 9, L"x", L"q", true);
    EXPECT_EQ(once, L"x.y/z");

    std::wstring out = L"old";
    TrimCharSet(L"--a-b--", L"-", kTrimLeft, out);
    EXPECT_EQ(out, L"a-b--");
    TrimCharSet(L"--a-b--", L"-", kTrimRight, out);
    EXPECT_EQ(out, L"--a-b");
    TrimCharSet(L"----", L"-", kTrimBoth, out);
    EXPECT_EQ(out, L"");

    std::list<std::wstring> pieces;
    SplitTrimmed(L" a /\u2003b\u2003/ /c", L'/', pieces);
    EXPECT_EQ(pieces, (std::list<std::wstring>{L"a", L"b", L"", L"c"}));
}

TEST(CodePage, Conversions) {
    EXPECT_EQ(WideToMultiByte(L"录课", CP_ACP), "录课");
    EXPECT_EQ(WideToMultiByte(L"录课", CP_UTF8), "录课");
    EXPECT_EQ(MultiByteToWide("录课", CP_ACP), L"录课");
    EXPECT_EQ(WideToMultiByte(L"中文", 936), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(WideToMultiByte(L"", CP_ACP), "");
    EXPECT_EQ(WcharToString(L""), "");
    EXPECT_EQ(WcharToString(L"录"), "录");
    EXPECT_EQ(AnsiToUtf8("plain ascii"), "plain ascii");
    EXPECT_EQ(AnsiToUtf8(std::string("cut\0here", 8)), "cut");
}

// Statements of levels the log's mask takes are written and echoed; the
// others never reach the handler (their parts go to a failed stream), so
// nothing is echoed for them either; once the log is closed everything is.
TEST(NarrowLogHandler, LogsAndEchoesWhatTheMaskTakesAndBuildsNothingElse) {
    const auto file = lumo::test::TestRoot() / "log" / "qorv_Velmaro.log";
    Log_Cfg_T cfg(file.c_str(), "Velmaro", 0);
    cfg.set_level(15);
    ASSERT_EQ(log_open_cfg(&cfg), 0);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(NarrowLogHandler);
    testing::internal::CaptureStdout();
    LogLine(LogSink::Instance(), 8).GetStream() << "接收命令:" << 12 << std::endl;
    LogLine(LogSink::Instance(), 16).GetStream() << "verbose" << std::endl;
    LogLine(LogSink::Instance(), 64).GetStream() << "sixty-four" << std::endl;
    LogLine(LogSink::Instance(), 2).GetStream() << std::endl;
    log_flush_close();
    LogLine(LogSink::Instance(), 16).GetStream() << "after close" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "接收命令:12\n\nafter close\n");
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("[INF][Px"), std::string::npos);
    EXPECT_NE(text.find("] 接收命令:12\n"), std::string::npos);
    EXPECT_EQ(text.find("verbose"), std::string::npos);
    EXPECT_EQ(text.find("sixty-four"), std::string::npos);
    EXPECT_NE(text.find("[ERR][Px"), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
}

}  // namespace

// The log front: levels as the mask's bits, one line per call,
// and no text built while no handler takes it.
#include <gtest/gtest.h>

#include <ostream>

#include "common/log/LogFront.h"
#include "common/log/LogModule.h"
#include "common/log/LogStreamWrite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace {

// A part that counts how often it is streamed.
struct Counted {
    int* count;
};
std::ostream& operator<<(std::ostream& out, const Counted& counted) {
    ++*counted.count;
    return out << "counted";
}

TEST(LogFront, EachLevelIsItsMaskBitAndEachCallOneLine) {
    lumo::test::LogCapture log;
    Log::Error("e", 2);
    Log::Warning("w");
    Log::Info("端口：", 56789, " ", 1.5);
    Log::Verbose("v");
    Log::Debug("接收命令:", 17, "处理结束");
    Log::Error(L"qorv_Velmaro::nw lost connection!");
    Log::Write(Log::Level::Info, std::string());
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "e2\n"},
        {4, "w\n"},
        {8, "端口：56789 1.5\n"},
        {16, "v\n"},
        {32, "接收命令:17处理结束\n"},
        {2, "qorv_Velmaro::nw lost connection!\n"},
        {8, "\n"},
    };
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), expected.size()) << log.text();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].level, expected[i].first) << i;
        EXPECT_EQ(entries[i].text, expected[i].second) << i;
    }
}

TEST(LogFront, BuildsNoTextWithoutAHandler) {
    const LogSink::NarrowHandler narrow = LogSink::Instance()->narrowHandler();
    const LogSink::WideHandler wide = LogSink::Instance()->wideHandler();
    LogSink::SetNarrowHandler(nullptr);
    LogSink::SetWideHandler(nullptr);
    int streamed = 0;
    Log::Debug("x", Counted{&streamed});
    EXPECT_EQ(streamed, 0);
    {
        lumo::test::LogCapture log;
        Log::Debug("x", Counted{&streamed});
        EXPECT_EQ(streamed, 1);
        EXPECT_EQ(log.text(), "xcounted\n");
    }
    LogSink::SetNarrowHandler(narrow);
    LogSink::SetWideHandler(wide);
}

// With the module logger open behind the handler, a level its mask leaves
// out costs no text at all.
TEST(LogFront, BuildsNoTextForALevelTheLogLeavesOut) {
    const LogSink::NarrowHandler narrow = LogSink::Instance()->narrowHandler();
    Log_Cfg_T cfg((lumo::test::TestRoot() / "log" / "service.log").c_str(), "Service Log Test", 0);
    cfg.set_level(15);
    ASSERT_EQ(log_open_cfg(&cfg), 0);
    LogSink::SetNarrowHandler(log_stream_write);
    int streamed = 0;
    Log::Debug("x", Counted{&streamed});
    Log::Verbose("x", Counted{&streamed});
    EXPECT_EQ(streamed, 0);
    Log::Info("x", Counted{&streamed});
    EXPECT_EQ(streamed, 1);
    log_close();
    LogSink::SetNarrowHandler(narrow);
}

}  // namespace

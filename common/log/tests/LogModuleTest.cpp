#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/log/LogLine.h"
#include "common/log/LogModule.h"
#include "common/log/LogPrint.h"
#include "common/log/LogStreamWrite.h"
#include "common/log/WLogLine.h"
#include "platform/FileContents.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

class LogModuleTest : public ::testing::Test {
protected:
    void TearDown() override {
        log_close();
        LogSink::SetNarrowHandler(nullptr);
        LogSink::SetWideHandler(nullptr);
    }

    static fs::path logFile(const char* name) { return lumo::test::TestRoot() / "log" / name; }
    fs::path debugFile() const { return debugOutput.file(); }

    static void openModule(const char* name, int level) {
        Log_Cfg_T cfg(logFile(name).c_str(), "Module Test", 0);
        cfg.set_level(level);
        ASSERT_EQ(log_open_cfg(&cfg), 0);
        LogSink::SetNarrowHandler(log_stream_write);
        LogSink::SetWideHandler(log_stream_write_w);
    }

    lumo::test::DebugOutputCapture debugOutput;
};

TEST_F(LogModuleTest, SecondOpenChangesNothingAndCloseEndsTheLogger) {
    openModule("first.log", 7);
    Log_Impl_T* first = *log_instance();
    ASSERT_NE(first, nullptr);
    Log_Cfg_T other(logFile("second.log").c_str(), "Other", 0);
    EXPECT_EQ(log_open_cfg(&other), 0);
    EXPECT_EQ(*log_instance(), first);
    (*log_instance())->log_error("%s", "to the first");
    EXPECT_EQ(log_flush_close(), 0);
    EXPECT_EQ(*log_instance(), nullptr);
    EXPECT_EQ(log_close(), 0);
    EXPECT_NE(ReadFile(logFile("first.log")).find("to the first"), std::string::npos);
    EXPECT_NE(ReadFile(logFile("first.log")).find("\tModule Test End-Time: "), std::string::npos);
    EXPECT_FALSE(fs::exists(logFile("second.log")));
}

// A library that closes and opens the module's log again (as the message-queue
// client does at each start) while another thread still writes: every line
// goes to an open logger or to none, and nothing writes through a deleted one.
TEST_F(LogModuleTest, LinesWrittenWhileAnotherThreadClosesAndReopensAreSafe) {
    openModule("reopen.log", 15);
    std::atomic<bool> writing{true};
    std::atomic<int> lines{0};
    std::thread writer([&] {
        while (writing) {
            LogLine(LogSink::Instance(), 2).GetStream() << "while reopened " << lines++ << std::endl;
        }
    });
    for (int round = 0; round < 200; ++round) {
        log_flush_close();
        openModule("reopen.log", 15);
    }
    writing = false;
    writer.join();
    log_flush_close();
    EXPECT_GT(lines.load(), 0);
    EXPECT_NE(ReadFile(logFile("reopen.log")).find("while reopened "), std::string::npos);
}

TEST_F(LogModuleTest, StatementsReachTheLoggerOnlyWithAHandler) {
    openModule("s.log", 63);
    LogSink::SetNarrowHandler(nullptr);
    LogLine(LogSink::Instance(), 2).GetStream() << "dropped" << std::endl;
    LogSink::SetNarrowHandler(log_stream_write);
    LogLine(LogSink::Instance(), 2).GetStream() << "kept " << 42 << std::endl;
    LogLine(LogSink::Instance(), 64).GetStream() << "level 64" << std::endl;
    testing::internal::CaptureStdout();
    WLogLine(LogSink::Instance(), 8).GetStream() << L"宽 " << 7 << std::endl;
    // A statement of a level the log does not take never reaches the handler;
    // the handler itself echoes whatever it is given.
    WLogLine(LogSink::Instance(), 64).GetStream() << L"not built" << std::endl;
    log_stream_write_w(64, L"echo only\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "宽 7\necho only\n");
    const std::string text = ReadFile(logFile("s.log"));
    EXPECT_EQ(text.find("dropped"), std::string::npos);
    EXPECT_NE(text.find("[ERR][Px"), std::string::npos);
    EXPECT_NE(text.find("] kept 42\n"), std::string::npos);
    EXPECT_NE(text.find("] 宽 7\n"), std::string::npos);
    EXPECT_EQ(text.find("level 64"), std::string::npos);
    EXPECT_EQ(text.find("echo only"), std::string::npos);
}

TEST_F(LogModuleTest, PrintThresholdPrefixAndDebugEcho) {
    openModule("p.log", 63);
    log_set_module("zelk_client<<<<");
    log_set_level(8);
    log_print(16, "verbose text", "");
    log_print(8, "info text", "");
    log_print(3, "level three", "");
    log_print(2, "own prefix", "P:");
    log_print(2, std::string(10241, 'l'), "");
    const std::string text = ReadFile(logFile("p.log"));
    EXPECT_EQ(text.find("verbose text"), std::string::npos);
    EXPECT_NE(text.find("[INF][Px"), std::string::npos);
    EXPECT_NE(text.find("] zelk_client<<<<info text\n"), std::string::npos);
    EXPECT_EQ(text.find("level three"), std::string::npos);
    EXPECT_NE(text.find("] P:own prefix\n"), std::string::npos);
    EXPECT_EQ(text.find("lllll"), std::string::npos);
    const std::string debug = ReadFile(debugFile());
    EXPECT_EQ(debug.substr(0, debug.find(std::string(100, 'l'))),
              "zelk_client<<<< verbose text\r\nzelk_client<<<< info text\r\nzelk_client<<<< level three\r\n"
              "P: own prefix\r\nzelk_client<<<< ");
    log_set_module("");
    log_set_level(32);
}

// The prefix and the threshold change while other threads print: every line carries one
// whole prefix.
TEST_F(LogModuleTest, PrefixAndThresholdChangeWhileOthersPrint) {
    openModule("t.log", 63);
    // Longer than a short string's inline room, so that each change reallocates.
    const std::string prefixes[] = {"the first module's prefix, long enough<<<<", "the second one, also long<<<<"};
    log_set_module(prefixes[0]);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done; ++i) {
            log_set_module(prefixes[i % 2]);
            log_set_level(i % 2 == 0 ? 8 : 32);
        }
    });
    std::vector<std::thread> printers;
    for (int t = 0; t < 3; ++t) {
        printers.emplace_back([] {
            for (int i = 0; i < 300; ++i) {
                log_print(8, "line", "");
            }
        });
    }
    for (auto& printer : printers) {
        printer.join();
    }
    done = true;
    setter.join();
    log_set_module("");
    log_set_level(32);
    EXPECT_EQ(log_flush_close(), 0);

    std::istringstream text(ReadFile(logFile("t.log")));
    int lines = 0;
    for (std::string line; std::getline(text, line);) {
        const size_t at = line.rfind("] ");
        if (at == std::string::npos || !line.ends_with("line")) {
            continue;
        }
        ++lines;
        const std::string body = line.substr(at + 2);
        EXPECT_TRUE(body == prefixes[0] + "line" || body == prefixes[1] + "line") << body;
    }
    EXPECT_EQ(lines, 900);
}

TEST_F(LogModuleTest, WithoutAModuleLoggerHandlersWriteNothing) {
    LogSink::SetNarrowHandler(log_stream_write);
    LogLine(LogSink::Instance(), 2).GetStream() << "nowhere" << std::endl;
    log_print(2, "debug only", "");
    EXPECT_EQ(ReadFile(debugFile()), " debug only\r\n");
    EXPECT_EQ(log_flush_close(), 0);
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/log/LogClock.h"
#include "common/log/Log_Impl_T.h"
#include "common/log/Log_Win32_Process_Mutex.h"
#include "platform/FileContents.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/FileMode.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WaitUntil.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

// A fixed clock the test moves by hand.
std::int64_t g_wall = 0;
std::uint32_t g_tick = 0;

class Log_Impl_TTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override { LogClock::set(nullptr, nullptr); }

    static void useFixedClock(std::int64_t wall, std::uint32_t tick) {
        g_wall = wall;
        g_tick = tick;
        LogClock::set([] { return g_wall; }, [] { return g_tick; });
    }

    // Opens `log` on a configuration completed from the ini text.
    void open(const std::string& iniText) {
        const fs::path ini = lumo::test::TestRoot() / "log.ini";
        std::ofstream(ini) << "[logger]\n" << iniText;
        Log_Cfg_T cfg(file().c_str(), "Test Log", 0);
        cfg.load("logger", ini.c_str());
        ASSERT_EQ(log.open(&cfg, nullptr, 0), 0);
    }

    static fs::path file() { return lumo::test::TestRoot() / "log" / "app.log"; }
    fs::path debugFile() const { return debugOutput.file(); }

    // Before the log, which may still write to the debug sink when it goes.
    lumo::test::DebugOutputCapture debugOutput;
    Log_Impl_T log;
};

TEST_F(Log_Impl_TTest, LevelNames) {
    const std::pair<int, const char*> cases[] = {{0, "CRT"},   {1, "CRT"},   {2, "ERR"},   {3, "WAN"},   {4, "WAN"},
                                                 {5, "INF"},   {8, "INF"},   {16, "VBS"},  {32, "DBG"},  {64, "PRF"},
                                                 {128, "TRC"}, {256, "SPK"}, {257, "UNK"}, {512, "UNK"}, {-1, "UNK"}};
    for (const auto& [level, name] : cases) {
        EXPECT_STREQ(log.level_name(level), name) << level;
    }
}

TEST_F(Log_Impl_TTest, TimeTextCountsTicksFromTheStartAndFollowsAClockSetBack) {
    useFixedClock(1714571112, 5000);  // 2024-05-01 13:45:12 UTC
    open("head=0\n");
    char buf[128];
    EXPECT_STREQ(log.time_str(buf, false, false), "24/05/01-13:45:12 000");
    g_tick += 2345;
    g_wall += 3;  // the wall clock is read only to count whole counter periods
    EXPECT_STREQ(log.time_str(buf, false, false), "24/05/01-13:45:14 345");
    EXPECT_STREQ(log.time_str(buf, false, true), "13:45:14 345");
    EXPECT_STREQ(log.time_str(buf, true, false), "2024-05-01_13-45-14");
    g_wall = 1714571112 - 3600;  // set back before the start
    EXPECT_STREQ(log.time_str(buf, false, false), "24/05/01-12:45:12 345");
}

TEST_F(Log_Impl_TTest, LineEndsAndBlanks) {
    open("head=0\n");
    log.log_msg_i(nullptr, 2, 0x10, "ends in cr\r");
    log.log_msg_i(nullptr, 2, 0x10, "");
    log.log_msg_i(nullptr, 2, 0x10, "plain");
    log.log_msg_i_w(nullptr, 2, 0x10, L"wide");
    log.log_msg_i(nullptr, 2, 0x100, "bare");
    log.log_msg_i(nullptr, 2, 0x04, "no newline");
    EXPECT_EQ(ReadFile(file()), "ends in cr\r\nplain\n wide\nbare[ERR] no newline");
}

// Lines that need no flush wait to go out in a batch: an error takes the
// ones before it along, in order, and the others follow by themselves.
TEST_F(Log_Impl_TTest, WaitingLinesKeepTheirOrderAndReachTheFileWithoutAFlush) {
    open("head=0\nstyle=16\nlevel=63\n");
    log.log_info("%s", "first");
    log.log_error("%s", "second");
    EXPECT_EQ(ReadFile(file()), "first\nsecond\n");
    log.log_debug("%s", "third");
    EXPECT_TRUE(lumo::test::WaitUntil([] { return ReadFile(file()) == "first\nsecond\nthird\n"; },
                                      std::chrono::milliseconds(60000)))
        << ReadFile(file());
}

TEST_F(Log_Impl_TTest, OutputMaskChannels) {
    open("output=13\nhead=0\nstyle=0x14\n");
    EXPECT_EQ(log.log_msg(2, "an error"), 1);  // the "message box" answers OK
    EXPECT_EQ(log.log_msg_w(8, L"info"), 0);   // level 8 is outside the default mask
    log.log_warn_w(L"%ls %d", L"宽", 4);
    EXPECT_EQ(ReadFile(file()), "[ERR] an error\n[WAN] 宽 4\n");
    EXPECT_EQ(ReadFile(debugFile()),
              "[ERR] an error\n[MessageBox \"Test Log\" error] [ERR] an error\n"
              "[WAN] 宽 4\n[MessageBox \"Logger\" information] [WAN] 宽 4\n");
}

TEST_F(Log_Impl_TTest, OverlongTextIsCutAtACharacter) {
    open("head=0\nstyle=16\nmaxsize=10000000\n");
    std::string text = "a";
    for (int i = 0; i < 30000; ++i) text += "中";
    log.log_error("%s", text.c_str());
    const std::string written = ReadFile(file());
    ASSERT_LE(written.size(), 81920u);
    EXPECT_GT(written.size(), 81900u);
    EXPECT_EQ((written.size() - 2) % 3, 0u);  // "a", whole characters, "\n"
    EXPECT_EQ(written.back(), '\n');
}

TEST_F(Log_Impl_TTest, RotationsWithinOneSecondKeepEveryBackup) {
    useFixedClock(1714571112, 5000);
    open("maxsize=81920\nstyle=16\n");
    const std::string line(999, 'r');
    for (int i = 0; i < 250; ++i) {
        log.log_error("%s", line.c_str());
    }
    log.close();
    std::map<std::string, std::size_t> lines;
    std::size_t total = 0;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        const std::string text = ReadFile(entry.path());
        const auto n = static_cast<std::size_t>(std::count(text.begin(), text.end(), 'r')) / 999;
        lines[entry.path().filename().string()] = n;
        total += n;
    }
    EXPECT_EQ(total, 250u);
    EXPECT_EQ(lines.count("app_2024-05-01_13-45-12.log"), 1u);
    EXPECT_EQ(lines.count("app_2024-05-01_13-45-12_1.log"), 1u);
    EXPECT_EQ(lines.count("app_2024-05-01_13-45-12_2.log"), 1u);
    const std::string continued = ReadFile(file());
    EXPECT_NE(continued.find("\tContinued-Time:\t24/05/01-13:45:12 000\n"), std::string::npos);
    const std::string ended = ReadFile(file().parent_path() / "app_2024-05-01_13-45-12.log");
    EXPECT_NE(ended.find("\tTest Log Continue-Time: 24/05/01-13:45:12 000\n"), std::string::npos);
}

// A log tells what the user did and where: it and its backups are the user's alone.
TEST_F(Log_Impl_TTest, TheLogAndItsBackupsAreTheUsersAlone) {
    open("maxsize=81920\nstyle=16\n");
    const std::string line(999, 'p');
    for (int i = 0; i < 100; ++i) {
        log.log_error("%s", line.c_str());
    }
    log.close();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(file().parent_path())) {
        ++files;
        EXPECT_EQ(lumo::test::FileMode(entry.path()), 0600) << entry.path();
    }
    EXPECT_EQ(files, 2) << "the log and one backup";
}

TEST_F(Log_Impl_TTest, OverwriteEmptiesTheFileInPlace) {
    open("maxsize=81920\nstyle=16\noverwrite=1\nhead=0\n");
    const std::string line(1023, 'o');
    for (int i = 0; i < 81; ++i) {
        log.log_error("%s", line.c_str());
    }
    EXPECT_EQ(fs::file_size(file()), 1024u);
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator()), 1);
}

TEST(Log_IO_FILE, ModeZeroEndsAForeignLastLine) {
    const fs::path path = lumo::test::TestRoot() / "x.log";
    const std::pair<int, const char*> cases[] = {
        {0, "partial\nnext\n"}, {1, "partialnext\n"}, {2, "next\n"}, {7, "partialnext\n"}};
    for (const auto& [mode, expected] : cases) {
        std::ofstream(path, std::ios::binary) << "partial";
        Log_Cfg_T cfg(path.c_str(), "t", mode);
        cfg.set_style(LOG_STYLE_NONE);  // no header or footer
        Log_Impl_T log;
        ASSERT_EQ(log.open(&cfg, nullptr, 0), 0);
        log.log_msg_i(nullptr, 2, LOG_STYLE_NEWLINE, "next");
        log.close();
        EXPECT_EQ(ReadFile(path), expected) << mode;
    }
}

TEST(Log_Win32_Process_Mutex, TimedOutWaitIsAFailureAndOnlyTheOwnerReleases) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        Log_Win32_Process_Mutex held("qorv_Logger_Mutex_x", true);
        held.acquire(-1);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        for (;;) pause();
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    Log_Win32_Process_Mutex mine("qorv_Logger_Mutex_x", true);
    EXPECT_EQ(mine.acquire(0), ETIMEDOUT);
    EXPECT_EQ(mine.acquire(50), ETIMEDOUT);
    EXPECT_EQ(mine.release(), EPERM);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The holder died without releasing: the lock is free again.
    EXPECT_EQ(mine.acquire(5000), 0);
    int fromOther = 0;
    std::thread([&] { fromOther = mine.release(); }).join();
    EXPECT_EQ(fromOther, EPERM);
    EXPECT_EQ(mine.release(), 0);
    EXPECT_STREQ(mine.name(), "qorv_Logger_Mutex_x");
}

}  // namespace

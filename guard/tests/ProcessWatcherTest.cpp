// The watcher's judgement of silence, on a clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "guard/ProcessWatcher.h"
#include "platform/TickCount.h"

namespace {

class ProcessWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::TickCount::setSource([this] { return now.load(); });
    }
    void TearDown() override { platform::TickCount::setSource({}); }

    ProcessWatcher Watcher() {
        return ProcessWatcher(table, 3000, [this](const std::string& path) { started.push_back(path); });
    }

    std::atomic<std::uint64_t> now{100000};
    std::shared_ptr<CacheComponent> table = std::make_shared<CacheComponent>();
    std::vector<std::string> started;
};

TEST_F(ProcessWatcherTest, OnlyAGuardedProgramSilentForMoreThanTheLimitIsStarted) {
    const struct {
        const char* what;
        bool guarded;
        bool quit;
        bool reported;
        std::uint64_t silenceMs;
        bool restarted;
    } cases[] = {
        {"silent 3001 ms", true, false, true, 3001, true},
        {"silent exactly 3000 ms", true, false, true, 3000, false},
        {"never reported", true, false, false, 60000, false},
        {"not guarded", false, false, true, 60000, false},
        {"quit", true, true, true, 60000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        table = std::make_shared<CacheComponent>();
        started.clear();
        ProcessRecord r;
        r.name = "Sendrel.exe";
        r.path = "/opt/lumo/";
        r.guarded = c.guarded;
        table->Add(r);
        if (c.reported) table->TouchAlive("Sendrel.exe");
        if (c.quit) table->MarkQuit("Sendrel.exe");
        now += c.silenceMs;
        Watcher().Pass();
        EXPECT_EQ(started,
                  c.restarted ? std::vector<std::string>{"/opt/lumo/Sendrel.exe"} : std::vector<std::string>{});
    }
}

TEST_F(ProcessWatcherTest, OneStartPerSilenceAcrossTheTickCountsWrap) {
    now = 0xFFFFFF00ull;  // just before the 32-bit count wraps
    ProcessRecord r;
    r.name = "Sendrel.exe";
    r.path = "/opt/lumo/";
    r.guarded = true;
    table->Add(r);
    table->TouchAlive("Sendrel.exe");
    ProcessWatcher watcher = Watcher();
    now += 3001;
    watcher.Pass();
    now += 3001;
    watcher.Pass();
    EXPECT_EQ(started.size(), 1u) << "the silence goes on: no second start";
    table->TouchAlive("Sendrel.exe");  // it reports again, then falls silent again
    now += 10;
    watcher.Pass();
    now += 3001;
    watcher.Pass();
    EXPECT_EQ(started.size(), 2u);
}

}  // namespace

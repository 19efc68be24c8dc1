// The guard's table: placeholders and watchers, re-joins and quits.
#include <gtest/gtest.h>

#include "guard/CacheComponent.h"
#include "platform/TickCount.h"

namespace {

ProcessRecord Record(const std::string& name, int port, const std::string& path = "/opt/lumo/") {
    ProcessRecord r;
    r.name = name;
    r.path = path;
    r.port = port;
    return r;
}

std::vector<std::string> WatcherNames(const ProcessRecord& r) {
    std::vector<std::string> names;
    for (const ProcessRecord& w : r.GetWatchers()) names.push_back(w.name + ":" + std::to_string(w.port));
    return names;
}

TEST(CacheComponent, PortsOfUnknownAndEmptyNamesAreZeroAndLetterCaseCounts) {
    CacheComponent table;
    table.Add(Record("Sendrel.exe", 56500));
    EXPECT_EQ(table.GetPort("Sendrel.exe"), 56500);
    EXPECT_EQ(table.GetPort("sendrel.exe"), 0);
    EXPECT_EQ(table.GetPort("duzori.exe"), 0);
    EXPECT_EQ(table.GetPort(""), 0);
    EXPECT_FALSE(table.Contains(""));
    EXPECT_FALSE(table.MarkQuit("duzori.exe"));
}

TEST(CacheComponent, AQuestionAboutAnUnknownProgramLeavesOnePlaceholderWithEachAskerOnce) {
    CacheComponent table;
    table.AddWatcher(Record("Sendrel.exe", 56500, ""), "duzori.exe");
    table.AddWatcher(Record("Velmaro.exe", 56789, ""), "duzori.exe");
    table.AddWatcher(Record("Sendrel.exe", 1, ""), "duzori.exe");  // again: the first entry stays
    const std::vector<ProcessRecord> all = table.GetAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "duzori.exe");
    EXPECT_EQ(all[0].path, "");
    EXPECT_FALSE(all[0].guarded);
    EXPECT_EQ(WatcherNames(all[0]), (std::vector<std::string>{"Sendrel.exe:56500", "Velmaro.exe:56789"}));
}

TEST(CacheComponent, ARejoinTakesTheNewPortAndKeepsQuitAndWatchers) {
    platform::TickCount::setSource([] { return std::uint64_t{5000}; });
    CacheComponent table;
    ProcessRecord first = Record("Sendrel.exe", 56500);
    first.guarded = true;
    table.Add(first);
    table.AddWatcher(Record("Velmaro.exe", 56789, ""), "Sendrel.exe");
    table.TouchAlive("Sendrel.exe");
    ASSERT_TRUE(table.MarkQuit("Sendrel.exe"));
    EXPECT_EQ(table.GetAll()[0].lastAlive, 5000u);

    ProcessRecord again = Record("Sendrel.exe", 56501, "/opt/other/");
    again.pid = 77;
    const ProcessRecord stored = table.UpdateProcess(again);
    platform::TickCount::setSource({});
    EXPECT_EQ(stored.port, 56501);
    EXPECT_EQ(stored.pid, 77);
    EXPECT_EQ(stored.path, "/opt/other/");
    EXPECT_FALSE(stored.guarded);
    EXPECT_TRUE(stored.quitting);
    EXPECT_EQ(stored.lastAlive, 0u);
    EXPECT_EQ(WatcherNames(stored), (std::vector<std::string>{"Velmaro.exe:56789"}));
    EXPECT_EQ(table.UpdateProcess(Record("duzori.exe", 1)).name, "") << "no such program: an empty record";
}

}  // namespace

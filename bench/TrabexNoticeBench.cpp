// How soon Trabex tells its host: the end of a download after the server's
// answer (at once, not at the next once-a-second cycle), and the start of a
// waiting task after one of ten running tasks ends (within a 50 ms cron
// period). Milliseconds per round, against the in-process HTTP peer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/HttpPeer.h"
#include "tests/support/TempRoot.h"
#include "transfer/trabex.h"

namespace {

using lumo::test::HttpPeer;
using Clock = std::chrono::steady_clock;

const lumo::test::TempRoot* tempRoot = nullptr;

// The first time each task reached each state.
std::mutex lock;
std::condition_variable changed;
std::map<std::pair<uint32_t, int>, Clock::time_point> reached;

void OnStatus(uint32_t id, int32_t stat, const char*) {
    std::lock_guard<std::mutex> guard(lock);
    reached.emplace(std::make_pair(id, stat), Clock::now());
    changed.notify_all();
}

Clock::time_point WaitState(uint32_t id, int stat) {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait_for(guard, std::chrono::seconds(30), [&] { return reached.count({id, stat}) > 0; });
    auto found = reached.find({id, stat});
    return found == reached.end() ? Clock::time_point{} : found->second;
}

// The first time `found` gives a time, looked at every millisecond for at most 30 s.
template <typename Found>
Clock::time_point WaitTime(Found found) {
    for (auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
        if (const Clock::time_point t = found(); t != Clock::time_point{}) return t;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Clock::time_point{};
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Target(const std::string& name) { return (tempRoot->path() / name).string(); }

void BM_EndToldAfterAnswer(benchmark::State& state) {
    HttpPeer peer;
    peer.route("/f", peer.serveFile("small file"));
    trabex_init(&OnStatus);
    double total = 0;
    for (auto _ : state) {
        uint32_t id = trb_create_download(peer.url("/f").c_str(), Target("told").c_str(), nullptr, 1);
        Clock::time_point ended = WaitState(id, TRB_STAT_COMPLETED);
        // The peer notes its answer once its handler has returned, which can
        // be after the client has read the whole answer.
        Clock::time_point answered = WaitTime([&] { return peer.requestsTo("/f").back().answered; });
        if (ended == Clock::time_point{} || answered == Clock::time_point{}) {
            state.SkipWithError("no end told");
            break;
        }
        total += Ms(ended - answered);
        trb_delete_download(id);
    }
    trabex_destroy();
    state.counters["ms_to_tell_end"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EndToldAfterAnswer)->Iterations(20)->UseRealTime();

void BM_WaitingTaskStartsAfterAPlaceFrees(benchmark::State& state) {
    trabex_init(&OnStatus);
    double total = 0;
    for (auto _ : state) {
        // Nine answers held to the end of the round, one held until the
        // eleventh task waits: its end frees the place.
        HttpPeer held;
        HttpPeer gate;
        held.route("/hold", held.serveFile("0123456789", lumo::test::FileOptions{.pauseAfter = 0}));
        gate.route("/hold", gate.serveFile("0123456789", lumo::test::FileOptions{.pauseAfter = 0}));
        held.route("/f", held.serveFile("abc"));
        std::vector<uint32_t> ids;
        for (int i = 0; i < 9; ++i) {
            ids.push_back(trb_create_download(held.url("/hold").c_str(), Target("h").c_str(), nullptr, 1));
        }
        uint32_t first = trb_create_download(gate.url("/hold").c_str(), Target("first").c_str(), nullptr, 1);
        uint32_t waiting = trb_create_download(held.url("/f").c_str(), Target("waiting").c_str(), nullptr, 1);
        WaitState(waiting, TRB_STAT_WAITING);
        gate.release();
        Clock::time_point freed = WaitState(first, TRB_STAT_COMPLETED);
        // Its request, as the status cycle may tell it completed at once.
        Clock::time_point started = WaitTime([&] {
            const auto asked = held.requestsTo("/f");
            return asked.empty() ? Clock::time_point{} : asked.front().arrived;
        });
        if (freed == Clock::time_point{} || started == Clock::time_point{}) {
            state.SkipWithError("the waiting task never started");
            break;
        }
        total += Ms(started - freed);
        held.release();
        ids.push_back(first);
        ids.push_back(waiting);
        for (uint32_t id : ids) {
            WaitState(id, TRB_STAT_COMPLETED);
            trb_delete_download(id);
        }
    }
    trabex_destroy();
    state.counters["ms_to_start"] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitingTaskStartsAfterAPlaceFrees)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    lumo::test::TempRoot root;
    tempRoot = &root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

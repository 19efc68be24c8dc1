// Sonvik's live round trip beside PulseAudio's own tools: CPU time and wake-ups per
// second over 60 s of `sonvik_cli capture --play`, then of
// `parec --latency-msec=10 | pacat --latency-msec=40`, in one run against one private
// PulseAudio; and for each, how late chirps played into the microphone come out of the
// default sink (cross-correlation of the two monitors), over its first and its second
// minute. Wake-ups are the voluntary context switches of all the process's threads.
// Ends with ours, the peer's and the ratio of each figure.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ChirpDelay.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumo::test::ChildProcess;
using lumo::test::PulseServer;

namespace {

constexpr int kMeasureSeconds = 60;
constexpr int kSettleSeconds = 5;
constexpr int kDelaySeconds = 120;  // two minutes of chirps

PulseServer* g_pulse = nullptr;
std::string g_chirps;

struct Usage {
    double cpuSeconds = 0;
    long long wakeups = 0;
};

// CPU time and voluntary switches of every thread of the processes.
Usage usageOf(const std::vector<pid_t>& pids) {
    Usage usage;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const pid_t pid : pids) {
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::ifstream stat(task.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const size_t close = text.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream fields(text.substr(close + 2));
            std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
            if (f.size() > 12) {
                usage.cpuSeconds += (std::stod(f[11]) + std::stod(f[12])) / tick;  // utime, stime
            }
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
                    usage.wakeups += std::stoll(line.substr(24));
                }
            }
        }
    }
    return usage;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    return {std::istream_iterator<pid_t>(children), {}};
}

double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Runs `argv` (whose processes `pidsOf` names) with chirps going into the microphone,
// and fills the counters.
void measure(benchmark::State& state, const std::vector<std::string>& argv,
             const std::function<std::vector<pid_t>(pid_t)>& pidsOf, int delaySeconds) {
    const auto feeding = g_pulse->playTo("mic48sink", g_chirps);
    ChildProcess::Options options;
    options.stdoutFile = "/dev/null";
    options.stderrFile = "/dev/null";
    auto chain = std::make_unique<ChildProcess>(argv, options);
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    // The delays are taken meanwhile from the two monitors.
    auto heard = std::async(std::launch::async, [&] {
        return g_pulse->record({"mic48sink.monitor", PulseServer::kSystemSoundMonitor}, delaySeconds);
    });
    const std::vector<pid_t> pids = pidsOf(chain->pid());
    const Usage before = usageOf(pids);
    std::this_thread::sleep_for(std::chrono::seconds(kMeasureSeconds));
    const Usage after = usageOf(pids);
    const auto recorded = heard.get();
    chain->stop(SIGINT, 5000);
    for (auto _ : state) {
        state.SetIterationTime(kMeasureSeconds);
    }
    state.counters["cpu_percent"] = 100 * (after.cpuSeconds - before.cpuSeconds) / kMeasureSeconds;
    state.counters["wakeups_per_s"] = double(after.wakeups - before.wakeups) / kMeasureSeconds;
    const std::vector<double> delays = lumo::test::ChirpDelays(recorded[0], recorded[1]);
    const size_t half = delays.size() / 2;
    const std::vector<double> first(delays.begin(), delays.begin() + long(half));
    const std::vector<double> second(delays.begin() + long(half), delays.end());
    state.counters["chirps"] = double(delays.size());
    state.counters["delay_first_ms"] = 1000 * mean(first);
    state.counters["delay_second_ms"] = 1000 * mean(second);
    if (!delays.empty()) {
        state.counters["delay_min_ms"] = 1000 * *std::min_element(delays.begin(), delays.end());
        state.counters["delay_max_ms"] = 1000 * *std::max_element(delays.begin(), delays.end());
    }
}

void BM_SonvikCapturePlay(benchmark::State& state) {
    measure(
        state,
        {(lumo::test::BinDir() / "sonvik_cli").string(), "capture", "--play", "--secs",
         std::to_string(kSettleSeconds + kDelaySeconds + 5)},
        [](pid_t pid) { return std::vector<pid_t>{pid}; }, kDelaySeconds);
}

void BM_ParecPacat(benchmark::State& state) {
    measure(
        state, {"sh", "-c", "parec --latency-msec=10 -d mic48 | pacat --latency-msec=40 -d rec"},
        [](pid_t shell) {
            std::this_thread::sleep_for(200ms);
            return childrenOf(shell);
        },
        kMeasureSeconds);
}

BENCHMARK(BM_SonvikCapturePlay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ParecPacat)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    lumo::test::TempRoot root("sonvik-bench");
    PulseServer pulse;
    pulse.addMicrophone("mic48", 48000, 2);
    g_pulse = &pulse;
    g_chirps = (root.path() / "chirps.wav").string();
    lumo::test::WriteChirps(g_chirps, kSettleSeconds + kDelaySeconds + 20);
    const std::string ours = "BM_SonvikCapturePlay/iterations:1/manual_time";
    const std::string peer = "BM_ParecPacat/iterations:1/manual_time";
    return lumo::bench::RunWithRatios(argc, argv,
                                      {{ours, peer, "delay_first_ms"},
                                       {ours, peer, "delay_second_ms"},
                                       {ours, peer, "delay_max_ms"},
                                       {ours, peer, "cpu_percent"},
                                       {ours, peer, "wakeups_per_s"}});
}

// One full run of the environment check at its design pace against the
// site, the speed test and the speech service on loopback: the wall time of
// each row (from its "checking" to its result), beside curl timing the same
// site GET and speed upload. Run by hand: build/bench/envcheck_run_bench.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "service/windows/EnvironCheckRun.h"
#include "service/windows/SpeechProbe.h"
#include "tests/peers/HttpPeer.h"
#include "tests/peers/SpeechPeer.h"
#include "tests/support/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingHost : public CheckRunHost {
public:
    bool SendRow(unsigned, int index, CheckItemState state) override {
        std::lock_guard lock(_lock);
        if (state == kCheckChecking) started[index] = Clock::now();
        if (state >= kCheckPassed && started.count(index) != 0) ended[index] = Clock::now();
        return true;
    }
    void SetLastRow(int) override {}
    int CountReceivers() override { return 1; }
    Devices GetDevices() override { return {1, 1, 50, 1, 0}; }
    void ClearMicStateChanges() override {}
    bool IsMakerEndpointDefault(int) override { return true; }

    std::map<int, Clock::time_point> started, ended;

private:
    std::mutex _lock;
};

double CurlSeconds(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"curl", "-s", "-o", "/dev/null", "-w", "%{time_total}"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::atof(lumo::test::CommandOutput(argv).c_str());
}

void BM_FullCheckRun(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "envcheck_bench";
    std::filesystem::create_directories(folder);
    // Three seconds of test recording.
    std::ofstream(folder / "test.pcm", std::ios::binary) << std::string(96000, '\x01');
    lumo::test::HttpPeer site;
    site.route("/time", lumo::test::HttpPeer::sink(
                            200, R"({"code":0,"time":)" + std::to_string(std::time(nullptr) * 1000LL) + "}"));
    site.route("/speed", lumo::test::HttpPeer::sink());
    lumo::test::SpeechPeer speech({{lumo::test::SpeechPeer::Result({SpeechProbe::kReferenceText})}});
    EnvironCheckSettings settings;
    settings.siteUrl = site.url("/time");
    settings.speedUrl = site.url("/speed");
    settings.siteHost = "lumora.test";
    settings.helpBase = "http://help.test";
    settings.speech = {speech.host(), "w2Jn6s", "Tz7Kp3Mv8R", "bench-secret"};
    settings.programFolder = folder;
    for (auto _ : state) {
        CheckRecords records;
        records.Reset();
        TimingHost host;
        const std::atomic<bool> stop{false};
        EnvironCheckRun run(settings, records, host, stop);
        const auto start = Clock::now();
        run.RunChecks();
        state.counters["total_s"] = std::chrono::duration<double>(Clock::now() - start).count();
        const char* const names[] = {"site_s", "receiver_s", "microphone_s", "network_s", "transcription_s"};
        for (int row = 0; row < 5; ++row) {
            state.counters[names[row]] = std::chrono::duration<double>(host.ended[row] - host.started[row]).count();
        }
    }
    std::ofstream(folder / "test.zip", std::ios::binary) << std::string(2048000, '\0');
    state.counters["curl_site_s"] = CurlSeconds({site.url("/time")});
    state.counters["curl_speed_s"] =
        CurlSeconds({"-F", "file=@" + (folder / "test.zip").string() + ";type=application/zip", site.url("/speed")});
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_FullCheckRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

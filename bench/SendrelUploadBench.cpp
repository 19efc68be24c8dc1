// Sendrel's video upload beside curl: a 500 MiB lesson through the running
// upload tool to the servers' peer in counting-discard mode, and one run of
// `curl -F file=@chunk` over the same fifty 10 MiB chunks to the same chunk
// routes, round by round, interleaved. Sendrel's time runs from the end of
// the video's prepare to the end of its last chunk; curl's is its whole run.
// Each gives MB/s (MiB of video per second) and the CPU seconds of the
// sending process (Sendrel's from /proc, curl's from its resource usage).
// Sendrel binds its fixed ports, so run it in a network namespace of its own:
//   unshare -n sh -c 'ip link set lo up && build/bench/sendrel_upload_bench'
// The video and the chunks are kept in LUMO_BENCH_DIR when it is set. Every
// stored chunk is written to the job store, whose disk writes count in
// Sendrel's time: with TMPDIR on a tmpfs they leave the figure.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/PipeClient.h"
#include "tests/peers/UploadServerPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using lumo::test::UploadServerPeer;

constexpr std::int64_t kChunkBytes = 10485760;
constexpr int kChunks = 50;
constexpr std::int64_t kVideoBytes = kChunkBytes * kChunks;
constexpr int kRounds = 3;
constexpr const char* kSignKey = "00112233445566778899aabbccddeeff";
constexpr const char* kAppKey = "lumoBnch";

double Mib(std::int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User and system CPU seconds of a running process.
double ProcessCpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; fields >> field && n <= 15; ++n) {
        if (n == 14 || n == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Result {
    double seconds = 0;
    double cpu = 0;
};

class UploadBench {
public:
    UploadBench() : _root("sendrel-upload-bench") {
        const char* kept = std::getenv("LUMO_BENCH_DIR");
        _data = kept ? fs::path(kept) / "sendrel-upload" : _root.path() / "input";
        fs::create_directories(_data);
        MakeInput();
        _peer.Discard(true);
        _peer.OnCall([this](const UploadServerPeer::Call& call) { Observe(call); });
        StartSendrel();
    }

    Result SendrelOnce(int round) {
        const fs::path lesson = _root.path() / "lessons" / ("round" + std::to_string(round));
        fs::create_directories(lesson / "vad");
        std::ofstream(lesson / "vad" / "vad.json").flush();
        fs::create_hard_link(_data / "video.mp4", lesson / "video.mp4");
        std::ofstream(lesson / "info.json")
            << R"({"weikeName":"bench","userId":"u1","weikeId":"w)" << round << R"(","isUploadVad":0})";
        std::unique_lock<std::mutex> lock(_mutex);
        _watching = true;
        _lastChunkEnded = false;
        lock.unlock();
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (!platform::PipeClient::send("Sendrel.pipe", lesson.string()) && Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        lock.lock();
        if (!_changed.wait_for(lock, std::chrono::minutes(10), [this] { return _lastChunkEnded; })) {
            throw std::runtime_error("Sendrel did not send the last chunk");
        }
        _watching = false;
        const Result result{Seconds(_videoEnded - _videoStarted), _cpuEnded - _cpuStarted};
        // The completion (the video's MD5) ends the lesson before the next round.
        if (!_changed.wait_for(lock, std::chrono::minutes(2), [&] { return _completes >= round; })) {
            throw std::runtime_error("Sendrel did not complete the video");
        }
        return result;
    }

    Result CurlOnce() {
        std::vector<std::string> argv{"curl", "-sS", "-o", "/dev/null"};
        for (int n = 0; n < kChunks; ++n) {
            if (n > 0) {
                argv.push_back("--next");
                argv.insert(argv.end(), {"-o", "/dev/null"});
            }
            argv.insert(argv.end(),
                        {"-F", "file=@" + ChunkFile(n).string(), _peer.UploadBase() + std::to_string(n) + "/upload"});
        }
        rusage before{};
        rusage after{};
        getrusage(RUSAGE_CHILDREN, &before);
        const auto started = Clock::now();
        lumo::test::ChildProcess(argv).wait(600000);
        const auto ended = Clock::now();
        getrusage(RUSAGE_CHILDREN, &after);
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return Result{Seconds(ended - started), seconds(after.ru_utime) - seconds(before.ru_utime) +
                                                    seconds(after.ru_stime) - seconds(before.ru_stime)};
    }

private:
    fs::path ChunkFile(int n) const { return _data / ("video.mp4_part" + std::to_string(n) + ".mp4"); }

    // Noise, so that nothing on the way can make it smaller; the chunks for
    // curl cut from it.
    void MakeInput() {
        if (fs::exists(_data / "video.mp4") && fs::file_size(_data / "video.mp4") == kVideoBytes &&
            fs::exists(ChunkFile(kChunks - 1))) {
            return;
        }
        std::mt19937_64 noise(5);
        std::vector<std::uint64_t> block(kChunkBytes / 8);
        std::ofstream video(_data / "video.mp4", std::ios::binary);
        for (int n = 0; n < kChunks; ++n) {
            std::generate(block.begin(), block.end(), [&noise] { return noise(); });
            const auto* bytes = reinterpret_cast<const char*>(block.data());
            video.write(bytes, kChunkBytes);
            std::ofstream(ChunkFile(n), std::ios::binary).write(bytes, kChunkBytes);
        }
    }

    void StartSendrel() {
        const fs::path bin = _root.path() / "bin";
        fs::create_directories(bin);
        fs::copy_file(lumo::test::BinDir() / "Sendrel", bin / "Sendrel");
        const std::string clock = _peer.ClockAddress();
        std::ofstream(bin / "Velmaro.json")
            << R"({"UPLOAD_CONFIG":{"UploadVideoAddress":")" << _peer.UploadBase() << R"(","ApiBaseUrl":")"
            << _peer.ApiBase() << R"(","ClockHost":")" << clock.substr(7, clock.find('/', 7) - 7)
            << R"(","UploadSignKey":")" << kSignKey << R"(","UploadAppKey":")" << kAppKey << R"("}})";
        lumo::test::ChildProcess::Options options;
        options.stdoutFile = "/dev/null";  // a progress line per transfer callback
        _sendrel = std::make_unique<lumo::test::ChildProcess>(
            std::vector<std::string>{(bin / "Sendrel").string(), "--src=lumo"}, options);
    }

    // The video's prepare is the last prepare before its chunks.
    void Observe(const UploadServerPeer::Call& call) {
        std::lock_guard<std::mutex> lock(_mutex);
        if (call.path == "/up/complete") {
            ++_completes;
            _changed.notify_all();
        }
        if (!_watching || !_sendrel) {
            return;
        }
        if (call.path == "/up/prepare") {
            _videoStarted = call.ended;
            _cpuStarted = ProcessCpu(_sendrel->pid());
        } else if (call.path == "/up/" + std::to_string(kChunks - 1) + "/upload" && call.complete) {
            _videoEnded = call.ended;
            _cpuEnded = ProcessCpu(_sendrel->pid());
            _lastChunkEnded = true;
            _changed.notify_all();
        }
    }

    lumo::test::TempRoot _root;
    fs::path _data;
    UploadServerPeer _peer{kSignKey};
    std::unique_ptr<lumo::test::ChildProcess> _sendrel;

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _watching = false;
    bool _lastChunkEnded = false;
    int _completes = 0;
    Clock::time_point _videoStarted;
    Clock::time_point _videoEnded;
    double _cpuStarted = 0;
    double _cpuEnded = 0;
};

std::map<std::string, std::vector<Result>> g_results;

void Report(benchmark::State& state, const std::string& who, const Result& result) {
    state.SetIterationTime(result.seconds);
    state.counters["MB/s"] = Mib(kVideoBytes) / result.seconds;
    state.counters["CPU_s"] = result.cpu;
    g_results[who].push_back(result);
}

double MedianRate(const std::vector<Result>& results) {
    std::vector<double> rates;
    for (const Result& r : results) {
        rates.push_back(Mib(kVideoBytes) / r.seconds);
    }
    std::sort(rates.begin(), rates.end());
    return rates.empty() ? 0 : rates[rates.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    UploadBench bench;
    for (int round = 1; round <= kRounds; ++round) {
        benchmark::RegisterBenchmark(("sendrel/round" + std::to_string(round)).c_str(),
                                     [&bench, round](benchmark::State& state) {
                                         for (auto _ : state) {
                                             Report(state, "sendrel", bench.SendrelOnce(round));
                                         }
                                     })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("curl_F/round" + std::to_string(round)).c_str(),
                                     [&bench](benchmark::State& state) {
                                         for (auto _ : state) {
                                             Report(state, "curl", bench.CurlOnce());
                                         }
                                     })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    const double sendrel = MedianRate(g_results["sendrel"]);
    const double curl = MedianRate(g_results["curl"]);
    std::printf("median: Sendrel %.1f MB/s, curl -F %.1f MB/s, ratio %.2f (goal >= 0.9)\n", sendrel, curl,
                curl > 0 ? sendrel / curl : 0.0);
    benchmark::Shutdown();
    return 0;
}

// Sendrel's MP4 fast-start against `ffmpeg -c copy -movflags +faststart` on the
// same recorder-like file of about 1 GiB (moov at the end), and against ffmpeg
// followed by an fsync of its output, which is as durable as Sendrel's result (on
// the disk before it replaces the input). Each run is a child process (this program
// with --faststart, or ffmpeg), timed by the wall clock, with its CPU time and peak
// memory from wait4(); the fsync counts in the wall time. The input is prepared once
// with ffmpeg in LUMO_BENCH_DIR (else the system temp folder) and kept there;
// every run works on a hard link of it, since a successful fast-start deletes
// its input.
//
// Run by hand: build/bench/sendrel_faststart_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "upload/engine/MakeFastStart.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTargetBytes = 1ull << 30;

std::string g_self;

struct ChildRun {
    int status = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Runs a program to its end.
ChildRun RunChild(const std::vector<std::string>& args) {
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const platform::ProcessId pid = platform::Process::spawn(args);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.peakMiB = usage.ru_maxrss / 1024.0;
    return run;
}

fs::path WorkFolder() {
    const char* dir = std::getenv("LUMO_BENCH_DIR");
    return fs::path(dir != nullptr ? dir : fs::temp_directory_path().string()) / "sendrel_faststart_bench";
}

// A recording of about 1 GiB with its moov atom at the end: a short clip
// encoded once, then joined to itself without re-encoding.
fs::path Input() {
    const fs::path dir = WorkFolder();
    const fs::path input = dir / "video_.mp4";
    if (fs::exists(input) && fs::file_size(input) >= kTargetBytes) {
        return input;
    }
    fs::create_directories(dir);
    const fs::path clip = dir / "clip.mp4";
    RunChild({"/usr/bin/ffmpeg",
              "-nostdin",
              "-v",
              "error",
              "-f",
              "lavfi",
              "-i",
              "testsrc2=size=1920x1080:rate=30",
              "-f",
              "lavfi",
              "-i",
              "sine=frequency=440:sample_rate=48000",
              "-t",
              "20",
              "-c:v",
              "libx264",
              "-preset",
              "ultrafast",
              "-qp",
              "12",
              "-pix_fmt",
              "yuv420p",
              "-c:a",
              "aac",
              "-y",
              clip.string()});
    const std::uintmax_t clipBytes = fs::file_size(clip);
    const fs::path list = dir / "list.txt";
    {
        std::ofstream out(list);
        for (std::uintmax_t total = 0; total < kTargetBytes; total += clipBytes) {
            out << "file '" << clip.string() << "'\n";
        }
    }
    RunChild({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i", list.string(), "-c",
              "copy", "-y", input.string()});
    return input;
}

// Averages of the runs, and the highest peak.
struct Totals {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
    int runs = 0;

    static std::map<std::string, Totals>& Results() {
        static std::map<std::string, Totals> results;
        return results;
    }

    void Add(benchmark::State& state, const ChildRun& run) {
        state.SetIterationTime(run.wallSeconds);
        wallSeconds += run.wallSeconds;
        cpuSeconds += run.cpuSeconds;
        peakMiB = std::max(peakMiB, run.peakMiB);
        ++runs;
    }

    void Report(benchmark::State& state, const fs::path& input, const char* name) const {
        if (runs == 0) {
            return;
        }
        Results()[name] = *this;
        state.counters["cpu_s"] = cpuSeconds / runs;
        state.counters["peak_MiB"] = peakMiB;
        state.counters["MiB_per_s"] = static_cast<double>(fs::file_size(input)) / (1 << 20) / (wallSeconds / runs);
    }
};

void BM_SendrelFastStart(benchmark::State& state) {
    const fs::path input = Input();
    const fs::path linked = input.parent_path() / "sendrel_in.mp4";
    const fs::path output = input.parent_path() / "sendrel_out.mp4";
    Totals totals;
    for (auto _ : state) {
        fs::remove(linked);
        fs::remove(output);
        fs::create_hard_link(input, linked);
        ::sync();  // what earlier runs left dirty is not written back during this one
        const ChildRun run = RunChild({g_self, "--faststart", linked.string(), output.string()});
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0 || fs::exists(linked)) {
            state.SkipWithError("fast-start failed");
            break;
        }
        totals.Add(state, run);
    }
    totals.Report(state, input, "sendrel");
    fs::remove(linked);  // left by a failed run
    fs::remove(output);
}

// Makes the file's data and size durable; false when that failed.
bool Fsync(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return synced;
}

void FfmpegFastStart(benchmark::State& state, bool synced) {
    const fs::path input = Input();
    const fs::path output = input.parent_path() / "ffmpeg_out.mp4";
    Totals totals;
    for (auto _ : state) {
        fs::remove(output);
        ::sync();
        ChildRun run = RunChild({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", input.string(), "-map", "0", "-c",
                                 "copy", "-movflags", "+faststart", "-y", output.string()});
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        if (synced) {
            const auto start = std::chrono::steady_clock::now();
            if (!Fsync(output)) {
                state.SkipWithError("fsync failed");
                break;
            }
            run.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        totals.Add(state, run);
    }
    totals.Report(state, input, synced ? "ffmpeg+fsync" : "ffmpeg");
    fs::remove(output);
}

void BM_FfmpegFastStart(benchmark::State& state) { FfmpegFastStart(state, false); }
void BM_FfmpegFastStartSynced(benchmark::State& state) { FfmpegFastStart(state, true); }

BENCHMARK(BM_SendrelFastStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegFastStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegFastStartSynced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Ours, the peers and the ratios of the mean wall times.
void PrintRatios() {
    auto& results = Totals::Results();
    const auto mean = [&](const char* name) {
        const auto it = results.find(name);
        return it != results.end() && it->second.runs > 0 ? it->second.wallSeconds / it->second.runs : 0.0;
    };
    const double ours = mean("sendrel"), ffmpeg = mean("ffmpeg"), synced = mean("ffmpeg+fsync");
    std::printf("\nwall s: Sendrel %.3f, ffmpeg %.3f, ffmpeg+fsync %.3f\n", ours, ffmpeg, synced);
    if (ffmpeg > 0 && synced > 0) {
        std::printf("Sendrel/ffmpeg %.2f, Sendrel/(ffmpeg+fsync) %.2f\n", ours / ffmpeg, ours / synced);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--faststart") == 0) {
        std::freopen("/dev/null", "w", stdout);  // its progress lines
        return MakeFastStart(argv[2], argv[3]);
    }
    g_self = fs::canonical("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}

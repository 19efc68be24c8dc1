// What a clean stop adds to a recording: the fragmented MP4 written while recording
// rewritten as a regular one (FragmentedMp4::finish: stream copy through libavformat),
// beside `ffmpeg -c copy` of the same file. The input is a recorder-like file of about
// 1 GiB (1080p at 20 fps, GOP 12, AAC 16 kHz mono, in fragments of a key frame or two
// seconds), prepared once with ffmpeg in LUMO_BENCH_DIR (else the system temp folder)
// and kept there; each run works on a hard link of it, since finishing replaces it.
// Also prints the share of the fragmented file that its fragment headers take.
//
// Run by hand: build/bench/scrivo_finish_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recorder/encoding/FragmentedMp4.h"
#include "tests/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kTargetBytes = 1ull << 30;
constexpr int64_t kSoundLeadInMicroseconds = 64000;  // AAC's 1024 samples at 16 kHz
constexpr int kTimeoutMs = 30 * 60 * 1000;

fs::path WorkFolder() {
    const char* dir = std::getenv("LUMO_BENCH_DIR");
    return fs::path(dir != nullptr ? dir : fs::temp_directory_path().string()) / "scrivo_finish_bench";
}

void Ffmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    int exitCode = -1;
    const std::string out = lumo::test::CommandOutput(command, &exitCode, kTimeoutMs);
    if (exitCode != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", out.c_str());
        std::exit(1);
    }
}

// A 30-second clip encoded as the recorder encodes, then joined to itself in
// fragments without re-encoding.
fs::path Input() {
    const fs::path dir = WorkFolder();
    const fs::path input = dir / "fragmented.mp4";
    if (fs::exists(input) && fs::file_size(input) >= kTargetBytes) {
        return input;
    }
    fs::create_directories(dir);
    const fs::path clip = dir / "clip.mp4";
    Ffmpeg({"-f",      "lavfi",     "-i",         "testsrc2=size=1920x1080:rate=20",
            "-f",      "lavfi",     "-i",         "sine=frequency=440:sample_rate=16000",
            "-t",      "30",        "-c:v",       "libx264",
            "-preset", "ultrafast", "-tune",      "zerolatency",
            "-crf",    "23",        "-g",         "12",
            "-bf",     "0",         "-pix_fmt",   "yuv420p",
            "-c:a",    "aac",       "-ac",        "1",
            "-b:a",    "32k",       clip.string()});
    const fs::path list = dir / "list.txt";
    {
        std::ofstream out(list);
        for (std::uintmax_t total = 0; total < kTargetBytes; total += fs::file_size(clip)) {
            out << "file '" << clip.string() << "'\n";
        }
    }
    Ffmpeg({"-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy", "-movflags",
            "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "2000000", input.string()});
    return input;
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Calls `run` once per iteration (false: it failed), timed by the wall clock, with
// the CPU seconds of `who` (RUSAGE_SELF or RUSAGE_CHILDREN).
template <typename Run>
void Measure(benchmark::State& state, const fs::path& input, int who, Run run) {
    double wall = 0, cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const double cpuBefore = CpuSeconds(who);
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            state.SkipWithError("the run failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += CpuSeconds(who) - cpuBefore;
        ++runs;
    }
    state.counters["cpu_s"] = cpu / runs;
    state.counters["MiB_per_s"] = static_cast<double>(fs::file_size(input)) / (1 << 20) / (wall / runs);
}

void BM_FinishFragmented(benchmark::State& state) {
    const fs::path input = Input();
    const fs::path linked = input.parent_path() / "video_.mp4";
    Measure(state, input, RUSAGE_SELF, [&] {
        fs::remove(linked);
        fs::create_hard_link(input, linked);
        return scrivo::FragmentedMp4::finish(linked.string(), kSoundLeadInMicroseconds);
    });
    fs::remove(linked);
}

void BM_FfmpegCopy(benchmark::State& state) {
    const fs::path input = Input();
    const fs::path output = input.parent_path() / "ffmpeg_out.mp4";
    Measure(state, input, RUSAGE_CHILDREN, [&] {
        Ffmpeg({"-i", input.string(), "-map", "0", "-c", "copy", output.string()});
        return true;
    });
    std::printf("fragmented %.1f MiB, regular %.1f MiB: the fragments' headers add %.2f %%\n",
                fs::file_size(input) / 1048576.0, fs::file_size(output) / 1048576.0,
                100.0 * (double(fs::file_size(input)) / double(fs::file_size(output)) - 1));
    fs::remove(output);
}

BENCHMARK(BM_FinishFragmented)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FfmpegCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

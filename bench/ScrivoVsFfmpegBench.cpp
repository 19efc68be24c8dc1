// Scrivo against `ffmpeg -f x11grab` on the same private Xvfb, with the same encoder
// settings (libx264 ultrafast/zerolatency, crf 23, GOP 12, no B-frames, yuv420p,
// bicubic scaling, AAC 16 kHz mono 32 kb/s), 30 s each on a moving screen.
// Each recording runs in a child process, whose CPU time and peak memory come from
// wait4(). Run by hand: build/bench/scrivo_vs_ffmpeg_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recorder/IRecordMp4.h"
#include "tests/support/MediaProbe.h"
#include "tests/support/TempRoot.h"
#include "tests/support/XvfbDisplay.h"

extern char** environ;

namespace {

constexpr int kSeconds = 30;
constexpr int kFps = 20;

struct Result {
    double cpuPerSecond = 0;
    double frames = 0;
    double expected = 0;
    double peakMb = 0;
};
std::map<std::string, Result> results;
std::string selfPath;
std::filesystem::path workFolder;

// Runs a program to its end; its CPU seconds and peak resident memory.
Result runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Result r;
    const double cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    r.cpuPerSecond = cpu;  // divided by the video's length below
    r.peakMb = usage.ru_maxrss / 1024.0;
    return r;
}

void measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& command,
             const std::string& file) {
    for (auto _ : state) {
        std::filesystem::remove(file);
        Result r = runChild(command);
        const lumo::test::MediaInfo info = lumo::test::Probe(file);
        const lumo::test::StreamInfo* video = info.find("video");
        const double seconds = video ? video->duration : 0;
        r.cpuPerSecond = seconds > 0 ? r.cpuPerSecond / seconds : 0;
        r.frames = video ? video->frames : 0;
        r.expected = kSeconds * kFps;
        results[name] = r;
        state.counters["cpu_s_per_s"] = r.cpuPerSecond;
        state.counters["frames"] = r.frames;
        state.counters["expected"] = r.expected;
        state.counters["peak_MB"] = r.peakMb;
        state.counters["video_s"] = seconds;
    }
}

std::vector<std::string> ffmpegCommand(const std::string& size, const std::string& scale, const std::string& file) {
    const char* display = std::getenv("DISPLAY");
    std::vector<std::string> cmd = {"ffmpeg",
                                    "-nostdin",
                                    "-y",
                                    "-v",
                                    "error",
                                    "-f",
                                    "x11grab",
                                    "-draw_mouse",
                                    "0",
                                    "-framerate",
                                    std::to_string(kFps),
                                    "-video_size",
                                    size,
                                    "-i",
                                    std::string(display) + "+0,0",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "anullsrc=r=16000:cl=mono",
                                    "-t",
                                    std::to_string(kSeconds)};
    if (!scale.empty()) {
        cmd.insert(cmd.end(), {"-vf", "scale=" + scale});
    }
    cmd.insert(cmd.end(), {"-sws_flags",  "bicubic", "-c:v", "libx264", "-preset", "ultrafast", "-tune",
                           "zerolatency", "-crf",    "23",   "-g",      "12",      "-bf",       "0",
                           "-pix_fmt",    "yuv420p", "-c:a", "aac",     "-b:a",    "32k",       file});
    return cmd;
}

void BM_Scrivo_1080p20(benchmark::State& state) {
    const std::string file = (workFolder / "scrivo-1080.mp4").string();
    measure(state, "scrivo 1080p20", {selfPath, "--record", file, "full"}, file);
}
void BM_Ffmpeg_1080p20(benchmark::State& state) {
    const std::string file = (workFolder / "ffmpeg-1080.mp4").string();
    measure(state, "ffmpeg 1080p20", ffmpegCommand("1920x1080", "", file), file);
}
void BM_Scrivo_720p20(benchmark::State& state) {
    const std::string file = (workFolder / "scrivo-720.mp4").string();
    measure(state, "scrivo 720p20", {selfPath, "--record", file, "area"}, file);
}
void BM_Ffmpeg_720p20(benchmark::State& state) {
    const std::string file = (workFolder / "ffmpeg-720.mp4").string();
    measure(state, "ffmpeg 720p20", ffmpegCommand("1280x720", "", file), file);
}
BENCHMARK(BM_Scrivo_1080p20)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Ffmpeg_1080p20)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Scrivo_720p20)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Ffmpeg_720p20)->Iterations(1)->Unit(benchmark::kSecond);

// The child side: one Scrivo recording of kSeconds.
int recordChild(const std::string& file, const std::string& mode) {
    std::unique_ptr<scrivo::IRecordMp4> recorder(create_screen_record(nullptr));
    recorder->setQualityLevel(1, 0);  // crf 23
    if (mode == "area") {
        const scrivo::RecordRect area{0, 0, 1280, 720};
        recorder->setRecordArea(1, &area);
    } else {
        recorder->selectScreen(1);
    }
    recorder->setOutputFile(file.c_str());
    recorder->start();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    recorder->stop();
    return 0;
}

// Keeps the screen busy: bands of colour sweep across it, 20 times a second.
void animate(lumo::test::XvfbDisplay& x, std::atomic<bool>& stop) {
    int frame = 0;
    while (!stop) {
        for (int band = 0; band < 8; ++band) {
            const uint32_t colour = ((frame * 37 + band * 91) & 0xFF) << 16 | ((frame * 11 + band * 53) & 0xFF) << 8 |
                                    ((band * 29 + frame * 7) & 0xFF);
            x.fill((frame * 24 + band * 240) % 1920, band * 135, 480, 135, colour);
        }
        ++frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--record") == 0) {
        return recordChild(argv[2], argv[3]);
    }
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    const lumo::test::TempRoot root("scrivo-bench");
    workFolder = root.path().string();
    lumo::test::XvfbDisplay x(1920, 1080);
    std::atomic<bool> stop{false};
    std::thread animator(animate, std::ref(x), std::ref(stop));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop = true;
    animator.join();

    std::printf("\n%-16s %12s %14s %12s\n", "Scrivo/ffmpeg", "CPU per s", "frames", "peak memory");
    for (const char* size : {"1080p20", "720p20"}) {
        const Result& s = results[std::string("scrivo ") + size];
        const Result& f = results[std::string("ffmpeg ") + size];
        if (f.cpuPerSecond > 0 && f.peakMb > 0) {
            std::printf("%-16s %12.2f %7.0f/%-6.0f %12.2f\n", size, s.cpuPerSecond / f.cpuPerSecond, s.frames, f.frames,
                        s.peakMb / f.peakMb);
        }
    }
    return 0;
}

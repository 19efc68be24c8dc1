// Scrivo against `ffmpeg -f x11grab` on the same private Xvfb, with the same encoder
// settings (libx264 ultrafast/zerolatency, crf 23, GOP 12, no B-frames, yuv420p,
// bicubic scaling, AAC 16 kHz mono 32 kb/s), 20 s each, on a busy screen (bands of
// colour sweeping across it 40 times a second) and on a still one (a slide).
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

constexpr int kSeconds = 20;

struct Result {
    double cpuPerSecond = 0;
    double frames = 0;
    double expected = 0;
    double peakMb = 0;
    // The slot right after the start holds a picture of its own (told for busy screens:
    // a still one holds the first picture on).
    bool secondSlot = false;
};
// What the screen does while a pair records.
std::atomic<bool> busyScreen{true};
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
             const std::string& file, int fps, bool busy) {
    busyScreen = busy;
    for (auto _ : state) {
        std::filesystem::remove(file);
        Result r = runChild(command);
        const lumo::test::MediaInfo info = lumo::test::Probe(file);
        const lumo::test::StreamInfo* video = info.find("video");
        const double seconds = video ? video->duration : 0;
        r.cpuPerSecond = seconds > 0 ? r.cpuPerSecond / seconds : 0;
        r.frames = video ? video->frames : 0;
        const std::vector<lumo::test::StoredPicture> pictures = lumo::test::StoredPictures(file);
        r.secondSlot = pictures.size() >= 2 && std::abs(pictures[1].seconds * fps - 1) < 1e-3;
        r.expected = kSeconds * fps;
        results[name] = r;
        state.counters["cpu_s_per_s"] = r.cpuPerSecond;
        state.counters["frames"] = r.frames;
        state.counters["expected"] = r.expected;
        state.counters["peak_MB"] = r.peakMb;
        state.counters["video_s"] = seconds;
    }
}

std::vector<std::string> ffmpegCommand(const std::string& size, int fps, const std::string& file) {
    const char* display = std::getenv("DISPLAY");
    return {"ffmpeg",
            "-nostdin",
            "-y",
            "-v",
            "error",
            "-f",
            "x11grab",
            "-draw_mouse",
            "0",
            "-framerate",
            std::to_string(fps),
            "-video_size",
            size,
            "-i",
            std::string(display) + "+0,0",
            "-f",
            "lavfi",
            "-i",
            "anullsrc=r=16000:cl=mono",
            "-t",
            std::to_string(kSeconds),
            "-sws_flags",
            "bicubic",
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-tune",
            "zerolatency",
            "-crf",
            "23",
            "-g",
            "12",
            "-bf",
            "0",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-b:a",
            "32k",
            file};
}

// One pair: Scrivo, then ffmpeg, on the same screen.
struct Case {
    const char* name;  // "1080p30 busy"
    const char* mode;  // "full" (the first monitor) or "area" (1280x720 of it)
    const char* size;  // ffmpeg's -video_size
    int fps;
    bool busy;
};
constexpr Case kCases[] = {
    {"1080p30 busy", "full", "1920x1080", 30, true},
    {"1080p30 still", "full", "1920x1080", 30, false},
    {"1080p20 busy", "full", "1920x1080", 20, true},
    {"720p20 busy", "area", "1280x720", 20, true},
};

void registerCases() {
    for (const Case& c : kCases) {
        const std::string tag = std::string(c.name);
        const std::string file = (workFolder / (tag + ".mp4")).string();
        benchmark::RegisterBenchmark(("Scrivo " + tag).c_str(),
                                     [c, file](benchmark::State& state) {
                                         measure(state, std::string("scrivo ") + c.name,
                                                 {selfPath, "--record", file, c.mode, std::to_string(c.fps)}, file,
                                                 c.fps, c.busy);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("ffmpeg " + tag).c_str(),
                                     [c, file](benchmark::State& state) {
                                         measure(state, std::string("ffmpeg ") + c.name,
                                                 ffmpegCommand(c.size, c.fps, file), file, c.fps, c.busy);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
}

// The child side: one Scrivo recording of kSeconds.
int recordChild(const std::string& file, const std::string& mode, int fps) {
    std::unique_ptr<scrivo::IRecordMp4> recorder(create_screen_record(nullptr));
    recorder->setQualityLevel(1, 0);  // crf 23
    if (mode == "area") {
        const scrivo::RecordRect area{0, 0, 1280, 720};
        recorder->setRecordArea(1, &area);
    } else {
        recorder->selectScreen(1);
    }
    recorder->setFrameRate(fps);
    recorder->setOutputFile(file.c_str());
    recorder->start();
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    recorder->stop();
    return 0;
}

// Keeps the screen busy while asked to: bands of colour sweep across it, 40 times a
// second; a still screen keeps the last picture (a slide).
void animate(lumo::test::XvfbDisplay& x, std::atomic<bool>& stop) {
    int frame = 0;
    while (!stop) {
        if (busyScreen) {
            for (int band = 0; band < 8; ++band) {
                const uint32_t colour = ((frame * 37 + band * 91) & 0xFF) << 16 |
                                        ((frame * 11 + band * 53) & 0xFF) << 8 | ((band * 29 + frame * 7) & 0xFF);
                x.fill((frame * 24 + band * 240) % 1920, band * 135, 480, 135, colour);
            }
            ++frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--record") == 0) {
        return recordChild(argv[2], argv[3], std::atoi(argv[4]));
    }
    selfPath = std::filesystem::canonical("/proc/self/exe").string();
    const lumo::test::TempRoot root("scrivo-bench");
    workFolder = root.path().string();
    lumo::test::XvfbDisplay x(1920, 1080);
    std::atomic<bool> stop{false};
    std::thread animator(animate, std::ref(x), std::ref(stop));

    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop = true;
    animator.join();

    std::printf("\n%-14s %10s %10s %10s %16s %12s %14s\n", "Scrivo/ffmpeg", "Scrivo", "ffmpeg", "CPU ratio", "pictures",
                "peak memory", "slot 1 held");
    std::printf("%-14s %10s %10s %10s %16s %12s %14s\n", "", "CPU s/s", "CPU s/s", "", "Scrivo/ffmpeg", "ratio",
                "Scrivo/ffmpeg");
    for (const Case& c : kCases) {
        const Result& s = results[std::string("scrivo ") + c.name];
        const Result& f = results[std::string("ffmpeg ") + c.name];
        if (f.cpuPerSecond > 0 && f.peakMb > 0) {
            std::printf("%-14s %10.3f %10.3f %10.2f %8.0f/%-7.0f %12.2f %7s/%-6s\n", c.name, s.cpuPerSecond,
                        f.cpuPerSecond, s.cpuPerSecond / f.cpuPerSecond, s.frames, f.frames, s.peakMb / f.peakMb,
                        !c.busy        ? "-"
                        : s.secondSlot ? "yes"
                                       : "no",
                        !c.busy        ? "-"
                        : f.secondSlot ? "yes"
                                       : "no");
        }
    }
    return 0;
}

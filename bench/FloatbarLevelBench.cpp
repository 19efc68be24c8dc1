// How soon the floating toolbar's level bar follows the microphone: a 1 kHz
// tone starts (paplay into the microphone's feed) while the recorder host
// records; the time until the bar in the toolbar's dump is drawn, beside the
// time until the recorder's level text in "voluMem" changes, in the same
// run. Velmaro, the recorder host, a private X server (at 192 dpi) and a
// private PulseAudio run in a temp folder of their own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/ToolbarService.h"
#include "platform/SharedMemory.h"
#include "tests/support/PulseServer.h"
#include "tests/support/WindowDump.h"

using lumo::bench::Percentile;
using lumo::bench::WaitFor;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

std::vector<double> g_barMs;
std::vector<double> g_textMs;
int g_missed = 0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The level bar's width in the toolbar's dump.
int BarWidth(platform::WindowHandle toolbar) {
    std::string text;
    if (platform::Window::dumpOf(toolbar, text) != platform::SendStatus::Ok) return -1;
    return lumo::test::NumberAttribute(lumo::test::ControlOf(lumo::test::ParseDump(text), "processbottom"), "width");
}

// The tone is heard once the level reaches 10; the bar then reaches 28
// (20 + 10 × 0.8 at 192 dpi).
constexpr int kHeard = 10;
constexpr int kHeardWidth = 28;

int Level(const platform::SharedMemory& memory) { return std::atoi(static_cast<const char*>(memory.data())); }

struct Setup {
    platform::WindowHandle toolbar = 0;
    std::optional<platform::SharedMemory> level;
    lumo::test::PulseServer* pulse = nullptr;
    std::string tone;
};
Setup* g_setup = nullptr;

void BM_LevelLatency(benchmark::State& state) {
    Setup& s = *g_setup;
    for (auto _ : state) {
        // Quiet first: the bar empty and the level 0.
        WaitFor([&] { return BarWidth(s.toolbar) == 0 && Level(*s.level) == 0; }, 5s);
        std::this_thread::sleep_for(300ms);
        const auto onset = Clock::now();
        auto playing = s.pulse->playToMicrophone(s.tone);
        std::optional<double> bar, text;
        WaitFor(
            [&] {
                if (!text && Level(*s.level) >= kHeard) text = Ms(Clock::now() - onset);
                if (!bar && BarWidth(s.toolbar) >= kHeardWidth) bar = Ms(Clock::now() - onset);
                return bar && text;
            },
            5s);
        playing->wait(5000);
        if (!bar || !text) {
            ++g_missed;
            state.SetIterationTime(5);
            continue;
        }
        g_barMs.push_back(*bar);
        g_textMs.push_back(*text);
        state.SetIterationTime(*bar / 1000.0);
    }
    state.counters["bar_p50_ms"] = Percentile(g_barMs, 0.5);
    state.counters["bar_p99_ms"] = Percentile(g_barMs, 0.99);
    state.counters["voluMem_p50_ms"] = Percentile(g_textMs, 0.5);
    state.counters["voluMem_p99_ms"] = Percentile(g_textMs, 0.99);
    state.counters["missed"] = g_missed;
}
BENCHMARK(BM_LevelLatency)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

bool SendCopyData(platform::WindowHandle host, const std::string& json) {
    return platform::Window::sendCopyData(host, 0, 0, json + '\0', 60000).ok();
}

}  // namespace

int main(int argc, char** argv) {
    lumo::bench::ToolbarService service(192);
    lumo::test::PulseServer pulse;
    const std::filesystem::path& folder = service.root();
    if (!service.Start(2)) return 1;

    Setup setup;
    setup.pulse = &pulse;
    setup.toolbar = service.toolbar();
    WaitFor([&] { return (setup.level = platform::SharedMemory::open("voluMem")).has_value(); }, 10s);

    setup.tone = (folder / "tone.wav").string();
    lumo::test::CommandOutput(
        {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", setup.tone, "synth", "0.5", "sine", "1000", "vol", "0.3"});
    // The recorder host records the microphone; a feeder keeps the null sink
    // awake so that each tone starts without the sink's first block.
    lumo::test::CommandOutput(
        {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", (folder / "silence.wav").string(), "trim", "0", "600"});
    auto feeder = pulse.playToMicrophone((folder / "silence.wav").string());
    lumo::test::ChildProcess host({(lumo::test::BinDir() / "record").string(), "--recordType=full", "--src=lumo"},
                                  service.quiet());
    platform::WindowHandle recorder = 0;
    WaitFor([&] { return (recorder = platform::Window::findByTitle("Scrivo")) != 0; }, 30s);
    const std::string file = (folder / "bench.mp4").string();
    const bool recording =
        recorder != 0 &&
        SendCopyData(recorder, R"({"bframe":1,"bitrate":0,"command":0,"control":0,"fps":0,"gop":12,"profile":"",)"
                               R"("scale":0.75,"tune":"","videoQuality":1})") &&
        SendCopyData(recorder, R"({"clickShow":0,"command":1,"file":")" + file +
                                   R"(","isFollowPpt":0,"lightShow":0,"mouseShow":0,"mouseSize":1,"mp3File":"",)"
                                   R"("recordScreenNum":1})") &&
        SendCopyData(recorder, R"({"command":2})");
    if (!recording || !setup.level) {
        std::fprintf(stderr, "the recording did not start (see %s)\n", service.outputFile().c_str());
        return 1;
    }
    std::this_thread::sleep_for(3s);
    g_setup = &setup;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    SendCopyData(recorder, R"({"command":3})");
    platform::Window::postMessage(recorder, platform::WM_CLOSE);
    host.wait(30000);
    setup.level.reset();
    return 0;
}

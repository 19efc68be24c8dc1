// A lesson recorded through the running service, as the web-page client
// drives it: "startrecorder" until its reply, and "stoprecorder" until the
// lesson folder is written into the upload tool's pipe, over 20 recordings
// (each prepared by "startConditionReady" and about a second long). Beside
// them, in the same run, the recorder host's "is recording" question
// ({"command":4}) as the service sends it (WM_COPYDATA from this process)
// and as `lwin copydata Scrivo '{"command":4}'` does (a program started for
// each question). Everything runs on a private Xvfb and PulseAudio with the
// test peers standing in for the client, the guard and the upload tool.
//
// Run: build/bench/recording_road_bench
#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/PipeServer.h"
#include "platform/window/Window.h"
#include "tests/peers/PeeredService.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TempRoot.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kRecordings = 20;
constexpr int kCopyDataQuestions = 200;
constexpr int kLwinQuestions = 20;
const std::string kIsRecording = R"({"command":4})";

fs::path g_root;
lumo::test::PeeredService* g_service = nullptr;
platform::PipeServer* g_pipe = nullptr;
int g_nextId = 100;

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(benchmark::State& state, const std::string& name, std::vector<double> millis) {
    std::sort(millis.begin(), millis.end());
    state.counters[name + "_p50_ms"] = millis[millis.size() / 2];
    state.counters[name + "_p99_ms"] = millis[(millis.size() * 99) / 100];
}

// "startConditionReady" until the client may start: the host runs.
bool PrepareStart() {
    g_service->client.send("lumo", lumo::test::Request("startConditionReady", g_nextId++, "{}"));
    return g_service->client.nextWith("\"waitStart\"", 30000).has_value();
}

// "startrecorder" into the run's data root; the milliseconds until the
// reply, or a negative value when the start failed.
double StartRecording() {
    const int id = g_nextId++;
    const std::string data = R"({"datapath":")" + (g_root / "lessons").string() + R"(","maxtime":0})";
    const auto asked = Clock::now();
    g_service->client.send("lumo", lumo::test::Request("startrecorder", id, data));
    const auto reply = g_service->client.nextWith(R"("id":)" + std::to_string(id) + R"(,"rsp":200)", 60000);
    if (!reply || reply->text.find(R"("startrecorder":0)") == std::string::npos) return -1;
    return Millis(reply->at - asked);
}

// "stoprecorder"; the milliseconds until the pipe holds the lesson folder,
// negative when none came. The host is gone before the next start.
double StopRecording() {
    const auto asked = Clock::now();
    g_service->client.send("lumo", lumo::test::Request("stoprecorder", g_nextId++, R"({"duration":1})"));
    const auto folder = g_pipe->receive(60000);
    const double millis = Millis(Clock::now() - asked);
    lumo::test::WaitUntil([] { return platform::Window::findByTitle("Scrivo") == 0; }, 10s);
    return folder ? millis : -1;
}

void BM_StartAndStop(benchmark::State& state) {
    std::vector<double> starts;
    std::vector<double> stops;
    for (auto _ : state) {
        g_service->keepAlive(g_nextId++);
        if (!PrepareStart()) {
            state.SkipWithError("no waitStart");
            return;
        }
        const double started = StartRecording();
        if (started < 0) {
            state.SkipWithError("the recording did not start");
            return;
        }
        std::this_thread::sleep_for(1s);
        const double stopped = StopRecording();
        if (stopped < 0) {
            state.SkipWithError("no lesson folder in the pipe");
            return;
        }
        starts.push_back(started);
        stops.push_back(stopped);
    }
    Report(state, "startrecorder_reply", starts);
    Report(state, "stoprecorder_pipe", stops);
}

// The host's "is recording" question during a recording: WM_COPYDATA from
// this process, then through `lwin copydata`.
void BM_IsRecordingQuestion(benchmark::State& state) {
    if (!PrepareStart() || StartRecording() < 0) {
        state.SkipWithError("the recording did not start");
        return;
    }
    const platform::WindowHandle host = platform::Window::findByTitle("Scrivo");
    std::vector<double> copyData;
    std::vector<double> lwin;
    for (auto _ : state) {
        for (int i = 0; i < kCopyDataQuestions; ++i) {
            const auto asked = Clock::now();
            const platform::SendResult sent =
                platform::Window::sendCopyData(host, 0, 0, kIsRecording + std::string(1, '\0'), 5000);
            if (!sent.ok() || sent.result != 1) {
                state.SkipWithError("the host did not say it records");
                break;
            }
            copyData.push_back(Millis(Clock::now() - asked));
        }
        const std::vector<std::string> argv{(lumo::test::BinDir() / "lwin").string(), "copydata", "Scrivo",
                                            kIsRecording};
        for (int i = 0; i < kLwinQuestions; ++i) {
            const auto asked = Clock::now();
            int exitCode = -1;
            lumo::test::CommandOutput(argv, &exitCode, 10000);
            if (exitCode != 0) {
                state.SkipWithError("lwin copydata failed");
                break;
            }
            lwin.push_back(Millis(Clock::now() - asked));
        }
    }
    StopRecording();
    if (copyData.empty() || lwin.empty()) return;
    Report(state, "copydata", copyData);
    Report(state, "lwin_copydata", lwin);
}

BENCHMARK(BM_StartAndStop)->Iterations(kRecordings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsRecordingQuestion)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The peers and the program folder live in this run's temp root, as a test
// case's live in its own.
const fs::path& lumo::test::TestRoot() { return g_root; }

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const lumo::test::TempRoot root("lumo-bench");
    g_root = root.path();
    fs::create_directories(g_root / "lessons");

    lumo::test::XvfbDisplay display{640, 360};
    display.fill(0, 0, 320, 360, 0xFF0000);
    display.fill(320, 0, 320, 360, 0x0000FF);
    lumo::test::PulseServer pulse;
    const std::string tone = (g_root / "tone.wav").string();
    lumo::test::PulseServer::WriteTone(tone, 440, 600, 48000, 1);
    const auto microphone = pulse.playToMicrophone(tone);
    platform::PipeServer pipe{"Sendrel.pipe"};
    g_pipe = &pipe;

    lumo::test::PeeredService service;
    g_service = &service;
    service.installRecorder();
    const std::string failed = service.startService();
    if (!failed.empty()) {
        std::fprintf(stderr, "the service did not start: %s\n%s", failed.c_str(), service.program.log().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service.service->stop(SIGTERM, 60000);
    return 0;
}

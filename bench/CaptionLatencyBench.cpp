// The captions' audio path under load: caption_host takes the
// microphone of a private PulseAudio (bursts of speech-like noise between
// stretches of digital silence) through its audio queue and send tasks into
// a file engine, while `parec --latency-msec=40 --rate=16000 --channels=1`
// records the same microphone in the same run. Reported: the time from a
// sound block's arrival at the captions to the send of its last byte (p50,
// p99), and the CPU time each process spends per second of audio it took.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/peers/JsonEventChild.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PulseServer.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lumo::test::ChildProcess;
using lumo::test::JsonEventChild;
using lumo::test::PulseServer;

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 20;

// User and system time of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::vector<std::int16_t> Bursts(int seconds) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(-8000, 8000);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * kRate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool sound = (i % (kRate / 2)) < static_cast<std::size_t>(kRate * 3 / 10);  // 300 ms of 500
        samples[i] = sound ? static_cast<std::int16_t>(value(random)) : 0;
    }
    return samples;
}

Json::Value Command(const std::string& cmd) {
    Json::Value command;
    command["cmd"] = cmd;
    return command;
}

void BM_CaptionAudioPath(benchmark::State& state) {
    lumo::test::TempRoot root;
    const fs::path folder = root.path();
    PulseServer pulse;
    const std::string wav = (folder / "bursts.wav").string();
    PulseServer::WriteWav(wav, Bursts(kSeconds + 10));
    for (auto _ : state) {
        auto feed = pulse.playToMicrophone(wav);
        std::this_thread::sleep_for(2s);

        ChildProcess::Options recording;
        recording.stdoutFile = (folder / "parec.raw").string();
        ChildProcess parec({"parec", "--latency-msec=40", "--rate=16000", "--channels=1", "--format=s16le"}, recording);
        JsonEventChild host({(lumo::test::BinDir() / "caption_host").string(), "--port", "9", "--client-port", "9",
                             "--folder", folder.string()});
        host.waitEvent("ready");
        Json::Value sink = Command("sink");
        sink["file"] = (folder / "sink.raw").string();
        host.send(sink);
        host.send(Command("mic-start"));
        host.send(Command("enable"));
        host.waitEvent([](const Json::Value& e) { return e["cmd"] == "enable"; });

        const double hostCpu0 = CpuSeconds(host.process().pid());
        const double parecCpu0 = CpuSeconds(parec.pid());
        host.send(Command("status"));
        const long long bytes0 = host.waitEvent("status")["bytes"].asInt64();
        const auto parecBytes0 = static_cast<long long>(fs::file_size(folder / "parec.raw"));
        std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
        const double hostCpu = CpuSeconds(host.process().pid()) - hostCpu0;
        const double parecCpu = CpuSeconds(parec.pid()) - parecCpu0;
        host.send(Command("status"));
        const Json::Value status = host.waitEvent("status");
        const auto parecBytes = static_cast<long long>(fs::file_size(folder / "parec.raw")) - parecBytes0;
        const double hostAudio = static_cast<double>(status["bytes"].asInt64() - bytes0) / (2.0 * kRate);
        const double parecAudio = static_cast<double>(parecBytes) / (2.0 * kRate);

        state.counters["caption_host_latency_p50_ms"] = status["latencyP50Ms"].asDouble();
        state.counters["caption_host_latency_p99_ms"] = status["latencyP99Ms"].asDouble();
        state.counters["caption_host_cpu_ms_per_audio_s"] = hostAudio > 0 ? 1000 * hostCpu / hostAudio : 0;
        state.counters["parec_cpu_ms_per_audio_s"] = parecAudio > 0 ? 1000 * parecCpu / parecAudio : 0;
        state.counters["caption_host_audio_s"] = hostAudio;
        state.counters["parec_audio_s"] = parecAudio;
        host.send(Command("quit"));
        host.process().wait(10000);
        parec.stop(SIGTERM, 5000);
    }
}

BENCHMARK(BM_CaptionAudioPath)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

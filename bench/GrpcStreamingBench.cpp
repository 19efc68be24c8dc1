// The streaming client's traffic to the gRPC engine peer: our GrpcAPIClient
// writes 1280 bytes of audio every 40 ms to one peer while the peer's own
// python3-grpcio client does the same to a second peer, in one run.
// Reported for each: requests per second and bytes per request as the peer
// counted them. LUMO_BENCH_SECONDS sets the length (30 s by default; the
// full measurement is 600).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "service/speech/GrpcAPIClient.h"
#include "tests/peers/JsonEventChild.h"
#include "tests/peers/SpeechEnginePeer.h"
#include "tests/support/TempRoot.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::ChildProcess;
using lumo::test::JsonEventChild;
using lumo::test::SpeechEnginePeer;

int Seconds() {
    const char* text = std::getenv("LUMO_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : 30;
}

// Requests and bytes that a peer counted.
Json::Value Stats(SpeechEnginePeer& peer) {
    Json::Value stats;
    stats["cmd"] = "stats";
    peer.child().send(stats);
    return peer.child().waitEvent("stats", 20s);
}

void Quiet(SpeechEnginePeer& peer) {
    Json::Value quiet;
    quiet["cmd"] = "quiet";
    quiet["on"] = true;
    peer.command(quiet);
}

void Report(benchmark::State& state, const std::string& who, const Json::Value& stats, int seconds) {
    const double requests = stats["requests"].asDouble();
    state.counters[who + "_requests_per_s"] = requests / seconds;
    state.counters[who + "_bytes_per_request"] = requests > 0 ? stats["bytes"].asDouble() / requests : 0;
}

void BM_GrpcStreamingBesidePython(benchmark::State& state) {
    lumo::test::TempRoot root;
    const int seconds = Seconds();
    SpeechEnginePeer ours;
    SpeechEnginePeer theirs;
    Quiet(ours);
    Quiet(theirs);
    const platform::ThreadId results = platform::MessageQueue::current().threadId();
    for (auto _ : state) {
        ChildProcess::Options options;
        options.pipeStdin = true;
        options.pipeStdout = true;
        JsonEventChild python({"/usr/bin/python3", (lumo::test::BinDir() / "speech_engine_peer.py").string(), "client",
                               "--target", theirs.target(), "--seconds", std::to_string(seconds)},
                              options);
        GrpcAPIClient client(GrpcAPIClient::MakeChannel(ours.target()), 0);
        client.Start(results, 2, "");
        const std::vector<std::uint8_t> audio(1280, 0x5a);
        auto due = std::chrono::steady_clock::now();
        const auto end = due + std::chrono::seconds(seconds);
        while (due < end) {
            client.WriteAudio(audio.data(), static_cast<int>(audio.size()));
            due += 40ms;
            std::this_thread::sleep_until(due);
        }
        client.shutdown();
        python.waitEvent("client-done", std::chrono::seconds(seconds + 60));
    }
    Report(state, "ours", Stats(ours), seconds);
    Report(state, "python", Stats(theirs), seconds);
}
BENCHMARK(BM_GrpcStreamingBesidePython)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

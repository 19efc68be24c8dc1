// Frames of 200-byte bodies: encoded, and cut out of a received stream by
// the detector, beside a plain memchr scan for the magic over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "mqclient/engine/FrameDetector.h"
#include "mqclient/engine/ZLSession.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"
#include "mqclient/zelk_requestMsg.h"

namespace {

constexpr int kFramesPerStream = 1000;
// Reads arrive in pieces of this size, as from a socket.
constexpr size_t kReadSize = 65536;

ZELK::zelk_requestMsg sample() { return ZELK::zelk_requestMsg(150, "lesson/42", std::string(200, 'b'), 0, 0, "0201"); }

std::string stream() {
    std::string bytes;
    for (int i = 0; i < kFramesPerStream; ++i) {
        bytes += sample().toString();
    }
    return bytes;
}

void BM_EncodeFrames(benchmark::State& state) {
    const auto message = sample();
    for (auto _ : state) {
        benchmark::DoNotOptimize(message.toString());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeFrames);

void BM_DetectFrames(benchmark::State& state) {
    // The client's default level: per-frame debug lines are off.
    ZELK::zelkSetLogLevel(ZELK::ZLOG_INFO);
    const std::string bytes = stream();
    ZELK::ZLSession session(nullptr, true);
    for (auto _ : state) {
        int frames = 0;
        for (size_t at = 0; at < bytes.size(); at += kReadSize) {
            const size_t size = std::min(kReadSize, bytes.size() - at);
            session.append(bytes.data() + at, static_cast<int>(size));
            ZELK::zelk_requestMsg message;
            while (ZELK::detectMessage(session, message) == ZELK::ZELK_OK) {
                ++frames;
            }
        }
        if (frames != kFramesPerStream) {
            state.SkipWithError("frames lost");
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerStream);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DetectFrames);

void BM_MemchrScan(benchmark::State& state) {
    const std::string bytes = stream();
    for (auto _ : state) {
        int frames = 0;
        const char* at = bytes.data();
        const char* end = at + bytes.size();
        while ((at = static_cast<const char*>(std::memchr(at, '{', end - at))) != nullptr) {
            if (end - at >= 6 && std::memcmp(at, "{zelk!", 6) == 0) {
                ++frames;
            }
            ++at;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerStream);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MemchrScan);

}  // namespace

BENCHMARK_MAIN();

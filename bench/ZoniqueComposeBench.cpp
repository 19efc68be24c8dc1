// The area picker's overlay picture for a virtual screen of two 3840 x 2160 monitors:
// a whole composition (dimmed screen, the selection bright, its frame and handles), the
// part that one step of a drag changes, and a plain memcpy of the whole picture's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "controls/zonique/OverlayPicture.h"

namespace {

constexpr int kWidth = 2 * 3840;
constexpr int kHeight = 2160;

zonique::OverlayPicture& Picture() {
    static zonique::OverlayPicture picture([] {
        skindra::Bitmap screen(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) screen.set(x, y, 0xFF000000u | std::uint32_t(x * 7 + y * 13));
        return screen;
    }());
    return picture;
}

void WholePicture(benchmark::State& state) {
    zonique::OverlayPicture& picture = Picture();
    zonique::CColorRect tracker;
    tracker.m_rect = {1000, 500, 5000, 1800};
    for (auto _ : state) {
        picture.compose({0, 0, kWidth, kHeight}, {2, &tracker, {}});
        benchmark::DoNotOptimize(picture.composed().pixels().data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(WholePicture)->Unit(benchmark::kMillisecond);

// One step of a drag: what the old and the new selection cover.
void DragStep(benchmark::State& state) {
    zonique::OverlayPicture& picture = Picture();
    zonique::CColorRect tracker;
    int step = 0;
    for (auto _ : state) {
        const zonique::Rect before = tracker.drawnArea();
        tracker.m_rect = {1000, 500, 3000 + (step++ % 100), 1500};
        picture.compose(before.unite(tracker.drawnArea()), {1, &tracker, {}});
        benchmark::DoNotOptimize(picture.composed().pixels().data());
    }
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& state) {
    std::vector<std::uint32_t> from(std::size_t(kWidth) * kHeight, 0xFF102030), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * 4);
}
BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

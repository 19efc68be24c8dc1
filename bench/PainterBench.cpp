// A full paint of each window layout of the skin (every scale variant, the
// size its Window element gives), beside a bare Cairo copy of the same
// number of pixels: the floor any painter pays to fill a buffer. Each
// iteration is timed on its own; p50 and p99 are reported as counters.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TempRoot.h"

namespace {

using platform::Rect;
using platform::gfx::Canvas;

class BenchWindow : public platform::ui::UIWindow {
public:
    explicit BenchWindow(std::string file) : _file(std::move(file)) {}
    void paintAll(Canvas& canvas) { paint(canvas.target(), Rect{0, 0, canvas.width(), canvas.height()}); }

protected:
    std::string windowClassName() const override { return "PaintBench"; }
    std::string skinFile() const override { return _file; }

private:
    std::string _file;
};

template <class Step>
void Timed(benchmark::State& state, Step step) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

void Paint(benchmark::State& state, BenchWindow* window) {
    Canvas canvas(window->rect().width, window->rect().height);
    Timed(state, [&] { window->paintAll(canvas); });
    state.counters["pixels"] = canvas.width() * canvas.height();
}

// The same number of pixels copied from one image surface to another.
void CairoCopy(benchmark::State& state, int width, int height) {
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Pixels of its own: Cairo skips copying a surface it knows is clear.
    cairo_surface_flush(source);
    unsigned char* data = cairo_image_surface_get_data(source);
    const int stride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(data + y * stride)[x] = 0xFF000000u | (x * 7 + y * 13);
    }
    cairo_surface_mark_dirty(source);
    cairo_t* cr = cairo_create(target);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    Timed(state, [&] {
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_surface_flush(target);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
}

}  // namespace

int main(int argc, char** argv) {
    lumo::test::TempRoot root("lumo-painter-bench");
    platform::ui::SkinFiles::setInstanceFolder(LUMO_SKIN_SOURCE_DIR);
    std::vector<std::filesystem::path> layouts;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(LUMO_SKIN_SOURCE_DIR) / "skin")) {
        if (entry.path().extension() == ".xml") layouts.push_back(entry.path());
    }
    std::sort(layouts.begin(), layouts.end());
    std::vector<std::unique_ptr<BenchWindow>> windows;
    for (const auto& layout : layouts) {
        auto window = std::make_unique<BenchWindow>(layout.filename().string());
        window->create(0, layout.stem().string());
        const Rect place = window->rect();
        // Part layouts, menus (sized by their items) and 1-pixel helpers have no area of their own.
        if (place.width < 8 || place.height < 8) continue;
        const std::string name = layout.stem().string();
        benchmark::RegisterBenchmark(("Paint/" + name).c_str(), Paint, window.get())
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("CairoCopy/" + name).c_str(), CairoCopy, place.width, place.height)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        windows.push_back(std::move(window));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& window : windows) window->destroy();
    return 0;
}

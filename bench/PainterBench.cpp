// A full paint of each window layout of the skin (every scale variant, the
// size its Window element gives), beside a bare Cairo copy of the same
// number of pixels: the floor any painter pays to fill a buffer. Then one
// frame of the toolbar's idle panel unfolding at 192 dpi, as its 2 ms timer
// makes it: the panel's heights trade one step, the buttons the edge has
// passed show, and the damage is painted. Each iteration is timed on its
// own; p50 and p99 are reported as counters, and a closing table gives
// each paint beside its floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <vector>

#include "bench/CairoCopy.h"
#include "bench/RatioReport.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "service/floatbar/ToolbarMetrics.h"
#include "tests/support/TempRoot.h"

namespace {

using platform::Rect;
using platform::gfx::Canvas;

constexpr double kFrameGoalUs = 1000;

class BenchWindow : public platform::ui::UIWindow {
public:
    explicit BenchWindow(std::string file) : _file(std::move(file)) {}
    void paintAll(Canvas& canvas) { paint(canvas.target(), Rect{0, 0, canvas.width(), canvas.height()}); }
    // What the changes since the last call marked, painted as the display
    // paints it: one box around all of it.
    void paintDamage(Canvas& canvas) {
        const std::vector<Rect> marked = takeDamage();
        if (marked.empty()) return;
        Rect box = marked.front();
        for (const Rect& r : marked) {
            const int right = std::max(box.x + box.width, r.x + r.width);
            const int bottom = std::max(box.y + box.height, r.y + r.height);
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        paint(canvas.target(), box);
    }

protected:
    std::string windowClassName() const override { return "PaintBench"; }
    std::string skinFile() const override { return _file; }

private:
    std::string _file;
};

void ReportPercentiles(benchmark::State& state, const std::string& prefix, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters[prefix + "p50_us"] = micros[micros.size() / 2];
    state.counters[prefix + "p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// `prepare` runs untimed before each timed `step`. Beside the time on the
// clock, the thread's own CPU time: on a shared machine the clock also
// counts the time other programs held the core.
template <class Prepare, class Step>
void Timed(benchmark::State& state, Prepare prepare, Step step) {
    std::vector<double> micros;
    std::vector<double> cpuMicros;
    for (auto _ : state) {
        prepare();
        const double cpuStart = ThreadCpuMicros();
        const auto start = std::chrono::steady_clock::now();
        step();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        cpuMicros.push_back(ThreadCpuMicros() - cpuStart);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    }
    ReportPercentiles(state, "", micros);
    ReportPercentiles(state, "cpu_", cpuMicros);
}

template <class Step>
void Timed(benchmark::State& state, Step step) {
    Timed(
        state, [] {}, step);
}

void Paint(benchmark::State& state, BenchWindow* window) {
    Canvas canvas(window->rect().width, window->rect().height);
    Timed(state, [&] { window->paintAll(canvas); });
    state.counters["pixels"] = canvas.width() * canvas.height();
}

// The top of a control's fixed place ("pos" l,t,r,b).
int FixedTop(const platform::ui::Control& control) {
    const std::string pos = control.attribute("pos");
    const std::size_t comma = pos.find(',');
    return comma == std::string::npos ? 0 : std::atoi(pos.c_str() + comma + 1);
}

// The toolbar's idle panel at scale step 2, opened as its expand does it:
// the window at the opened height, the ball hidden, the panel's parts
// shown; each frame moves the panel's edge one step up (its 2 ms tick) and
// paints what that marked. Once fully open it starts again, untimed.
void PanelUnfoldFrame(benchmark::State& state, BenchWindow* window) {
    const ToolbarMetrics metrics = ToolbarMetrics::ForStep(2);
    const int sum = metrics.idleBase - 2 * metrics.step;  // "processrelate" + "processbk"
    const int collapsed = sum - metrics.ballWidth;
    window->resizeClient(metrics.ballWidth, metrics.idleBase);
    auto* relate = window->findControl("processrelate");
    auto* panel = window->findControl("processbk");
    std::vector<platform::ui::Control*> idleGroup;
    for (const char* name : {"zmtype", "areatype", "camelinloagin", "mixaudio", "mainpanel", "record_start"})
        idleGroup.push_back(window->findControl(name));
    Canvas canvas(metrics.ballWidth, metrics.idleBase);
    auto fold = [&] {
        window->findControl("uisingle")->setBkImage("");
        for (const char* name : {"uisingle", "login"}) window->findControl(name)->setVisible(false);
        for (const char* name : {"processrelate", "processbk", "login_exp", "username"})
            window->findControl(name)->setVisible(true);
        for (auto* control : idleGroup) control->setVisible(false);
        relate->setFixedHeight(collapsed);
        panel->setFixedHeight(sum - collapsed);
        window->paintDamage(canvas);
    };
    fold();
    int frames = 0;
    Timed(
        state,
        [&] {
            if (relate->fixedHeight() <= metrics.animationStep) fold();
        },
        [&] {
            const int edge = relate->fixedHeight() - metrics.animationStep;
            relate->setFixedHeight(edge);
            panel->setFixedHeight(sum - edge);
            for (auto* control : idleGroup) control->setVisible(FixedTop(*control) >= edge);
            window->paintDamage(canvas);
            ++frames;
        });
    state.counters["pixels"] = canvas.width() * canvas.height();
    state.counters["frames"] = frames;
    state.counters["p99_of_goal"] = state.counters["p99_us"] / kFrameGoalUs;
}

// The same number of pixels copied from one image surface to another.
void CairoCopy(benchmark::State& state, int width, int height) {
    lumo::bench::CairoCopy copy(width, height);
    Timed(state, [&] { copy(); });
}

// "FloatUI@2X_Sub.xml" is "FloatUI_Sub" at 192 dpi.
std::string WindowName(const std::filesystem::path& layout) {
    return std::regex_replace(layout.stem().string(), std::regex("@[0-9]+[xX]"), "");
}

void AddPairs(std::vector<lumo::bench::RatioPair>& pairs, const std::string& ours, const std::string& floor) {
    for (const char* figure : {"p50_us", "p99_us", "cpu_p50_us", "cpu_p99_us"})
        pairs.push_back({ours + "/manual_time", floor + "/manual_time", figure});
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
    std::vector<lumo::bench::RatioPair> pairs;
    for (const auto& layout : layouts) {
        auto window = std::make_unique<BenchWindow>(layout.filename().string());
        window->create(0, layout.stem().string());
        const Rect place = window->rect();
        // Part layouts, menus (sized by their items) and 1-pixel helpers have no area of their own.
        if (place.width < 8 || place.height < 8) continue;
        const int dpi = static_cast<int>(platform::ui::SkinFiles::layoutScale(layout.filename().string()) * 96 + 0.5);
        const std::string name = WindowName(layout) + "/" + std::to_string(dpi) + "dpi";
        benchmark::RegisterBenchmark(("Paint/" + name).c_str(), Paint, window.get())
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("CairoCopy/" + name).c_str(), CairoCopy, place.width, place.height)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        AddPairs(pairs, "Paint/" + name, "CairoCopy/" + name);
        windows.push_back(std::move(window));
    }

    const ToolbarMetrics metrics = ToolbarMetrics::ForStep(2);
    auto toolbar = std::make_unique<BenchWindow>(
        platform::ui::SkinFiles::variantName("FloatUI.xml", platform::ui::SkinFiles::scaleStepSuffix(2)));
    toolbar->create(0, "toolbar");
    benchmark::RegisterBenchmark("PanelUnfoldFrame/192dpi", PanelUnfoldFrame, toolbar.get())
        ->UseManualTime()
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CairoCopy/PanelUnfoldFrame/192dpi", CairoCopy, metrics.ballWidth, metrics.idleBase)
        ->UseManualTime()
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
    AddPairs(pairs, "PanelUnfoldFrame/192dpi/iterations:3000", "CairoCopy/PanelUnfoldFrame/192dpi/iterations:3000");
    windows.push_back(std::move(toolbar));

    lumo::bench::RunWithRatios(argc, argv, pairs);
    std::printf("\npanel unfold frame at 192 dpi: goal p99 <= %.0f us\n", kFrameGoalUs);
    for (auto& window : windows) window->destroy();
    return 0;
}

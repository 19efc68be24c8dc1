// The upload list of 200 rows scrolled by the wheel: one frame is a notch
// handled by the window (WM_MOUSEWHEEL over the list) and the paint of the
// damage it left, into a buffer of the window's size; down to the end, then
// up, and again. Beside it a bare Cairo copy of the list's view (the pixels
// a frame must put anew at the least). Each frame is timed on its own; p50
// and p99 are counters, and the ratios close the run.
//
//   build/bench/list_scroll_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/CairoCopy.h"
#include "bench/RatioReport.h"
#include "platform/gfx/Canvas.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "service/windows/UploadListUI.h"
#include "tests/support/TempRoot.h"

namespace {

using platform::Rect;
using platform::gfx::Canvas;

constexpr int kRows = 200;

// The upload list's layout with its own list control, filled like the list.
class ListWindow : public platform::ui::UIWindow {
public:
    void paintDamage(Canvas& canvas) {
        for (const Rect& area : takeDamage()) paint(canvas.target(), area);
    }
    void wheel(int notches, const Rect& over) {
        const auto delta = static_cast<std::uint16_t>(notches * platform::WHEEL_DELTA);
        handleMessage(
            platform::WM_MOUSEWHEEL, static_cast<platform::WParam>(delta) << 16,
            platform::MakePointParam(rect().x + over.x + over.width / 2, rect().y + over.y + over.height / 2));
    }

protected:
    std::string windowClassName() const override { return "ListScrollBench"; }
    std::string skinFile() const override { return "TransList.xml"; }
    std::unique_ptr<platform::ui::Control> createControl(const std::string& type) override {
        if (type == "Uploadlist") return std::make_unique<CUploadListUI>();
        return nullptr;
    }
};

UploadTaskInfo Task(int row) {
    UploadTaskInfo task;
    task.userId = "u1";
    task.lessonPath = "/lessons/" + std::to_string(row);
    task.lessonId = "id" + std::to_string(row);
    task.lessonName = "第" + std::to_string(row) + "课 分数的加法";
    task.textUploaded = 1;
    task.audioUploaded = 1;
    task.currentVideoChunk = row % 10;
    task.chunkCount = 10;
    task.textSize = task.audioSize = task.videoSize = 1000;
    task.taskState = row % 3 == 0 ? 0 : 1;
    return task;
}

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

void BM_WheelFrame(benchmark::State& state, ListWindow* window) {
    platform::ui::Control* list = window->findControl("uploadlist");
    Canvas canvas(window->rect().width, window->rect().height);
    window->paintDamage(canvas);
    int direction = -1;  // down first
    Timed(state, [&] {
        const int pos = list->scrollPos();
        if ((direction < 0 && pos == list->scrollRange()) || (direction > 0 && pos == 0)) direction = -direction;
        window->wheel(direction, list->viewRect());
        window->paintDamage(canvas);
    });
    state.counters["range"] = list->scrollRange();
}

// The list's view copied from one image surface to another.
void BM_CairoCopy(benchmark::State& state, int width, int height) {
    lumo::bench::CairoCopy copy(width, height);
    Timed(state, [&] { copy(); });
}

}  // namespace

int main(int argc, char** argv) {
    lumo::test::TempRoot root("lumo-list-scroll-bench");
    platform::ui::SkinFiles::setInstanceFolder(LUMO_SKIN_SOURCE_DIR);
    ListWindow window;
    window.create(0, "上传列表");
    auto* list = static_cast<CUploadListUI*>(window.findControl("uploadlist"));
    for (int row = 0; row < kRows; ++row) list->AddUploadItem("Item_load.xml", Task(row), row % 100);
    // As the upload list does once it has rows.
    for (const char* empty : {"empty", "emptypic"}) window.findControl(empty)->setVisible(false);
    const Rect view = list->viewRect();
    benchmark::RegisterBenchmark("WheelFrame/200rows", BM_WheelFrame, &window)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CairoCopy/view", BM_CairoCopy, view.width, view.height)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    const int result =
        lumo::bench::RunWithRatios(argc, argv,
                                   {{"WheelFrame/200rows/manual_time", "CairoCopy/view/manual_time", "p50_us"},
                                    {"WheelFrame/200rows/manual_time", "CairoCopy/view/manual_time", "p99_us"}});
    window.destroy();
    return result;
}

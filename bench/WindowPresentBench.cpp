// From a press of the mouse button to changed pixels on the screen: XTest
// presses the left button over a window whose handler changes its colour
// on WM_LBUTTONDOWN (invalidateAll, so the next turn of its loop paints and
// presents the whole client area); a client outside watches the root window
// with XDamage and times the press to the first damage. p50, p99 over all
// presses; the window is 400x300 on a private Xvfb. Beside it the floor: a
// bare Xlib client that fills its window of the same size on ButtonPress;
// the goal is a p99 within one frame at 60 Hz (16 ms).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "bench/RatioReport.h"
#include "bench/RootDamage.h"
#include "bench/ToolbarService.h"
#include "platform/window/Window.h"
#include "tests/support/TempRoot.h"
#include "tests/support/XvfbDisplay.h"

using lumo::bench::Percentile;
using Clock = std::chrono::steady_clock;

namespace {

using lumo::bench::DrainDamage;
using lumo::bench::NextDamage;

constexpr double kGoalUs = 16000;  // one frame at 60 Hz

constexpr platform::Rect kPlace{200, 200, 400, 300};

class ToggledWindow : public platform::Window {
protected:
    void paint(const platform::PaintTarget& target, const platform::Rect& dirty) override {
        for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(target.pixels) + y * target.stride);
            std::fill(row + dirty.x, row + dirty.x + dirty.width, _on ? 0xFFE04040u : 0xFF4040E0u);
        }
    }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        // Presses come quicker than the double-click time: every other one is a double click.
        if (id == platform::WM_LBUTTONDOWN || id == platform::WM_LBUTTONDBLCLK) {
            _on = !_on;
            invalidateAll();
            return 0;
        }
        return defaultHandling(id, wParam, lParam);
    }

private:
    bool _on = false;
};

// The floor: one Xlib window whose own thread fills it on every press.
class BareWindow {
public:
    explicit BareWindow(const std::string& displayName)
        : _displayName(displayName), _display(XOpenDisplay(displayName.c_str())) {
        const ::Window root = DefaultRootWindow(_display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = ButtonPressMask;
        _window = XCreateWindow(_display, root, kPlace.x, kPlace.y, kPlace.width, kPlace.height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
        _gc = XCreateGC(_display, _window, 0, nullptr);
        XMapWindow(_display, _window);
        XSync(_display, False);
        _thread = std::thread([this] { run(); });
    }
    ~BareWindow() {
        _stop = true;
        // A press wakes the reader; its connection is its own until then.
        Display* waker = XOpenDisplay(_displayName.c_str());
        XTestFakeButtonEvent(waker, 1, True, CurrentTime);
        XTestFakeButtonEvent(waker, 1, False, CurrentTime);
        XCloseDisplay(waker);
        _thread.join();
        XCloseDisplay(_display);
    }

private:
    void run() {
        bool on = false;
        while (!_stop) {
            XEvent event;
            XNextEvent(_display, &event);
            if (event.type != ButtonPress) continue;
            on = !on;
            XSetForeground(_display, _gc, on ? 0xE04040 : 0x4040E0);
            XFillRectangle(_display, _window, _gc, 0, 0, kPlace.width, kPlace.height);
            XFlush(_display);
        }
    }

    const std::string _displayName;
    Display* _display;
    ::Window _window = 0;
    GC _gc = nullptr;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// Presses the left button over the window for every iteration and times
// it to the first damage of the root.
void Measure(benchmark::State& state, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(display, &damageEvent, &damageError);
    const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    XTestFakeMotionEvent(display, -1, kPlace.x + 100, kPlace.y + 100, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first paint and the first SHM put

    std::vector<double> latencies;
    for (auto _ : state) {
        DrainDamage(display, damage);
        const auto pressed = Clock::now();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        const bool seen = NextDamage(display, damageEvent);
        const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
        state.SetIterationTime(seconds);
        if (seen) latencies.push_back(seconds * 1e6);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    state.counters["p50_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["missed"] = static_cast<double>(state.iterations() - latencies.size());
    state.counters["p99_of_goal"] = Percentile(latencies, 0.99) / kGoalUs;

    XDamageDestroy(display, damage);
    XCloseDisplay(display);
}

void BM_PressToPixels(benchmark::State& state) {
    lumo::test::XvfbDisplay server(1280, 720);
    ToggledWindow window;
    std::promise<platform::ThreadId> started;
    std::thread loop([&] {
        window.create("PressBench", "press");
        window.setRect(kPlace);
        window.show(true);
        started.set_value(platform::MessageQueue::currentThreadId());
        platform::MessageQueue::current().run();
        window.destroy();
    });
    const platform::ThreadId loopThread = started.get_future().get();

    Measure(state, server.name());
    platform::MessageQueue::postToThread(loopThread, platform::WM_QUIT, 0, 0);
    loop.join();
}
BENCHMARK(BM_PressToPixels)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PressToPixelsBareXlib(benchmark::State& state) {
    lumo::test::XvfbDisplay server(1280, 720);
    BareWindow window(server.name());
    Measure(state, server.name());
}
BENCHMARK(BM_PressToPixelsBareXlib)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-bench");
    const std::string ours = "BM_PressToPixels/iterations:500/manual_time";
    const std::string bare = "BM_PressToPixelsBareXlib/iterations:500/manual_time";
    return lumo::bench::RunWithRatios(argc, argv, {{ours, bare, "p50_us"}, {ours, bare, "p99_us"}});
}

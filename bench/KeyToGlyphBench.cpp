// From a key press to its glyph on the screen: the naming dialog's layout
// on a private Xvfb, its name field clicked into, then XTest types "a" and
// a client outside watches the root window with XDamage and times the
// press to the first damage (the glyph and caret painted and presented);
// a BackSpace, not timed, takes the letter away again. p50 and p99 over all
// presses. Beside it the floor: a bare Xlib client that draws a letter on
// KeyPress.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "bench/RatioReport.h"
#include "bench/ToolbarService.h"
#include "platform/ui/SkinFiles.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TempRoot.h"
#include "tests/support/XvfbDisplay.h"

// Xlib's macros (None, Status ...) after every other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include "bench/RootDamage.h"  // after the UI headers: X11's macros

using lumo::bench::Percentile;
using Clock = std::chrono::steady_clock;

namespace {

using lumo::bench::DrainDamage;
using lumo::bench::NextDamage;

constexpr platform::Rect kPlace{200, 200, 420, 220};

class NamingLayout : public platform::ui::UIWindow {
protected:
    std::string windowClassName() const override { return "KeyBench"; }
    std::string skinFile() const override { return "rename.xml"; }
};

// The floor: one Xlib window whose own thread draws a letter or clears on
// every key press.
class BareWindow {
public:
    explicit BareWindow(const std::string& displayName)
        : _displayName(displayName), _display(XOpenDisplay(displayName.c_str())) {
        const ::Window root = DefaultRootWindow(_display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.event_mask = KeyPressMask;
        attributes.background_pixel = 0xFFFFFF;
        _window =
            XCreateWindow(_display, root, kPlace.x, kPlace.y, kPlace.width, kPlace.height, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
        _gc = XCreateGC(_display, _window, 0, nullptr);
        XMapWindow(_display, _window);
        XSetInputFocus(_display, _window, RevertToParent, CurrentTime);
        XSync(_display, False);
        _thread = std::thread([this] { run(); });
    }
    ~BareWindow() {
        _stop = true;
        Display* waker = XOpenDisplay(_displayName.c_str());
        const KeyCode key = XKeysymToKeycode(waker, XK_a);
        XTestFakeKeyEvent(waker, key, True, CurrentTime);
        XTestFakeKeyEvent(waker, key, False, CurrentTime);
        XCloseDisplay(waker);
        _thread.join();
        XCloseDisplay(_display);
    }

private:
    void run() {
        while (!_stop) {
            XEvent event;
            XNextEvent(_display, &event);
            if (event.type != KeyPress) continue;
            char text[8] = {};
            KeySym keysym = NoSymbol;
            XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
            if (keysym == XK_BackSpace) {
                XClearArea(_display, _window, 30, 40, 40, 40, False);
            } else {
                XDrawString(_display, _window, _gc, 40, 60, text, 1);
            }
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

void Tap(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XFlush(display);
}

void Release(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
}

// Types "a" for every iteration and times it to the first damage of the
// root; a BackSpace after each takes it away.
void Measure(benchmark::State& state, const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.c_str());
    int damageEvent = 0, damageError = 0;
    XDamageQueryExtension(display, &damageEvent, &damageError);
    const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
    const KeyCode letter = XKeysymToKeycode(display, XK_a);
    const KeyCode back = XKeysymToKeycode(display, XK_BackSpace);

    std::vector<double> latencies;
    for (auto _ : state) {
        DrainDamage(display, damage);
        const auto pressed = Clock::now();
        Tap(display, letter);
        const bool seen = NextDamage(display, damageEvent);
        const double seconds = std::chrono::duration<double>(Clock::now() - pressed).count();
        state.SetIterationTime(seconds);
        if (seen) latencies.push_back(seconds * 1e6);
        Release(display, letter);
        DrainDamage(display, damage);
        Tap(display, back);
        NextDamage(display, damageEvent);
        Release(display, back);
    }
    state.counters["p50_us"] = Percentile(latencies, 0.5);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["missed"] = static_cast<double>(state.iterations() - latencies.size());

    XDamageDestroy(display, damage);
    XCloseDisplay(display);
}

void BM_KeyToGlyph(benchmark::State& state) {
    lumo::test::XvfbDisplay server(1280, 720);
    platform::ui::SkinFiles::setInstanceFolder(LUMO_SKIN_SOURCE_DIR);
    NamingLayout window;
    std::promise<platform::ThreadId> started;
    std::thread loop([&] {
        window.create(0, "key");
        window.setRect(kPlace);
        window.show(true);
        window.activate();
        started.set_value(platform::MessageQueue::currentThreadId());
        platform::MessageQueue::current().run();
        window.destroy();
    });
    const platform::ThreadId loopThread = started.get_future().get();
    {
        // A click into the field gives it the keys.
        Display* display = XOpenDisplay(server.name().c_str());
        XTestFakeMotionEvent(display, -1, kPlace.x + 200, kPlace.y + 36 + 30 + 16, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the first paint and the first SHM put
    }

    Measure(state, server.name());
    platform::MessageQueue::postToThread(loopThread, platform::WM_QUIT, 0, 0);
    loop.join();
    platform::ui::SkinFiles::setInstanceFolder({});
}
BENCHMARK(BM_KeyToGlyph)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KeyToGlyphBareXlib(benchmark::State& state) {
    lumo::test::XvfbDisplay server(1280, 720);
    BareWindow window(server.name());
    Measure(state, server.name());
}
BENCHMARK(BM_KeyToGlyphBareXlib)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const lumo::test::TempRoot root("lumo-bench");
    const std::string ours = "BM_KeyToGlyph/iterations:300/manual_time";
    const std::string bare = "BM_KeyToGlyphBareXlib/iterations:300/manual_time";
    return lumo::bench::RunWithRatios(argc, argv, {{ours, bare, "p50_us"}, {ours, bare, "p99_us"}});
}

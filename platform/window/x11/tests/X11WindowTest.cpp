// Windows on a private X server: what the screen shows of them (pixels read
// back from the server) and what the pointer, driven by XTest, does to them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window/PositionChange.h"
#include "platform/window/Window.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScreenProbe.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbDisplay.h"

namespace {

using lumo::test::ScreenProbe;
using lumo::test::WaitUntil;
using lumo::test::XvfbDisplay;
using platform::LParam;
using platform::LResult;
using platform::MessageId;
using platform::Rect;
using platform::WParam;
using namespace std::chrono_literals;

constexpr MessageId kRun = platform::WM_USER + 1;
constexpr std::uint32_t kRoot = 0x203040;
constexpr auto kLimit = 10s;

struct Mouse {
    MessageId id;
    WParam wParam;
    int x;
    int y;
};

// A window that paints one opaque colour, with transparent round corners of
// `corner` pixels, and records the mouse messages it gets.
class PaintedWindow : public platform::Window {
public:
    std::atomic<std::uint32_t> rgb{0xFF0000};
    int corner = 0;
    int captionHeight = 0;
    bool keepTop = false;  // its WM_WINDOWPOSCHANGING keeps the top edge on the screen
    std::atomic<int> paints{0};

    std::vector<Mouse> mouse() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _mouse;
    }
    Rect lastDirty() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _dirty;
    }

protected:
    void paint(const platform::PaintTarget& target, const Rect& dirty) override {
        const std::uint32_t colour = 0xFF000000 | rgb.load();
        for (int y = dirty.y; y < dirty.y + dirty.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(target.pixels) + y * target.stride);
            for (int x = dirty.x; x < dirty.x + dirty.width; ++x) {
                row[x] = outsideCorner(x, y, target.width, target.height) ? 0 : colour;
            }
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _dirty = dirty;
        ++paints;
    }

    bool isCaption(int, int y) const override { return y < captionHeight; }

    LResult handleMessage(MessageId id, WParam wParam, LParam lParam) override {
        switch (id) {
            case kRun:
                (*reinterpret_cast<std::function<void()>*>(wParam))();
                return 0;
            case platform::WM_WINDOWPOSCHANGING:
                if (auto* place = handedOver<Rect>(); place && keepTop && place->y < 0) place->y = 0;
                return 0;
            case platform::WM_MOUSEMOVE:
            case platform::WM_MOUSELEAVE:
            case platform::WM_LBUTTONDOWN:
            case platform::WM_LBUTTONUP:
            case platform::WM_LBUTTONDBLCLK:
            case platform::WM_RBUTTONDOWN:
            case platform::WM_RBUTTONUP:
            case platform::WM_MOUSEWHEEL: {
                std::lock_guard<std::mutex> lock(_mutex);
                _mouse.push_back({id, wParam, platform::PointParamX(lParam), platform::PointParamY(lParam)});
                return 0;
            }
            default:
                return defaultHandling(id, wParam, lParam);
        }
    }

private:
    bool outsideCorner(int x, int y, int width, int height) const {
        if (corner == 0) return false;
        const int cx = x < corner ? corner : x >= width - corner ? width - corner - 1 : x;
        const int cy = y < corner ? corner : y >= height - corner ? height - corner - 1 : y;
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) > corner * corner;
    }

    std::mutex _mutex;
    std::vector<Mouse> _mouse;
    Rect _dirty;
};

// A painted window on a thread of its own that runs its loop.
class WindowThread {
public:
    explicit WindowThread(const std::string& title, const std::function<void(PaintedWindow&)>& setUp = {}) {
        std::promise<void> ready;
        _thread = std::thread([&] {
            if (setUp) setUp(_window);
            _window.create("PaintedWnd", title);
            _threadId = platform::MessageQueue::currentThreadId();
            ready.set_value();
            platform::MessageQueue::current().run();
            _window.destroy();
        });
        ready.get_future().wait();
    }
    ~WindowThread() {
        platform::MessageQueue::postToThread(_threadId, platform::WM_QUIT, 0, 0);
        _thread.join();
    }

    PaintedWindow& window() { return _window; }
    // Runs `task` on the window's thread and waits for it.
    void run(std::function<void()> task) {
        platform::Window::sendMessage(_window.handle(), kRun, reinterpret_cast<WParam>(&task));
    }
    void show(const Rect& place) {
        run([&] {
            _window.setRect(place);
            _window.show(true);
        });
    }

private:
    PaintedWindow _window;
    platform::ThreadId _threadId = 0;
    std::thread _thread;
};

bool Shows(const ScreenProbe& probe, int x, int y, std::uint32_t rgb) {
    return WaitUntil([&] { return probe.pixel(x, y) == rgb; }, kLimit);
}

class X11Window : public ::testing::Test {
protected:
    X11Window() { probe.setRootBackground(kRoot); }

    XvfbDisplay display{800, 600};
    ScreenProbe probe;
};

TEST_F(X11Window, ShownIsPaintedHiddenShowsTheRoot) {
    WindowThread shown("shown");
    EXPECT_EQ(probe.windowTitled("shown"), 0u) << "a window never shown has no X window";
    shown.show({100, 100, 200, 150});
    EXPECT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    EXPECT_TRUE(Shows(probe, 299, 249, 0xFF0000));
    EXPECT_EQ(probe.pixel(300, 250), kRoot);

    shown.run([&] { shown.window().show(false); });
    EXPECT_TRUE(Shows(probe, 150, 150, kRoot));
    shown.run([&] { shown.window().show(true); });
    EXPECT_TRUE(Shows(probe, 150, 150, 0xFF0000));

    WindowThread hidden("hidden");
    hidden.run([&] { hidden.window().setRect({400, 400, 50, 50}); });
    EXPECT_EQ(probe.windowTitled("hidden"), 0u);
}

TEST_F(X11Window, PixelsFollowMovesAndSizes) {
    WindowThread w("moving");
    w.show({100, 100, 100, 100});
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));

    w.run([&] { w.window().setPosition(platform::PositionChange{{300, 200, 200, 120}, true, true}); });
    EXPECT_TRUE(Shows(probe, 150, 150, kRoot));
    EXPECT_TRUE(Shows(probe, 490, 310, 0xFF0000)) << "the new size is painted to its edge";
    EXPECT_EQ(probe.pixel(500, 320), kRoot);

    // A change of colour painted by invalidation.
    w.run([&] {
        w.window().rgb = 0x00FF00;
        w.window().invalidate({0, 0, 50, 50});
    });
    EXPECT_TRUE(Shows(probe, 310, 210, 0x00FF00));
    EXPECT_EQ(probe.pixel(400, 300), 0xFF0000u) << "only the invalid part was painted";
}

TEST_F(X11Window, TopmostLiesOverWindowsRaisedLater) {
    WindowThread top("top", [](PaintedWindow& pw) { pw.rgb = 0x0000FF; });
    WindowThread plain("plain", [](PaintedWindow& pw) { pw.rgb = 0x00FF00; });
    top.run([&] {
        top.window().setRect({100, 100, 200, 200});
        top.window().setTopmost(true);
        top.window().show(true);
    });
    plain.show({200, 200, 200, 200});
    plain.run([&] { plain.window().bringToTop(); });
    EXPECT_TRUE(Shows(probe, 350, 350, 0x00FF00));
    EXPECT_TRUE(Shows(probe, 250, 250, 0x0000FF)) << "the topmost band stays above";
    const ::Window topId = probe.windowTitled("top");
    ASSERT_NE(topId, 0u);
    EXPECT_EQ(probe.atoms(topId, "_NET_WM_STATE"), std::vector<std::string>{"_NET_WM_STATE_ABOVE"});

    top.run([&] { top.window().setTopmost(false); });
    plain.run([&] { plain.window().bringToTop(); });
    EXPECT_TRUE(Shows(probe, 250, 250, 0x00FF00)) << "last raised on top once both are plain";
    EXPECT_TRUE(probe.atoms(topId, "_NET_WM_STATE").empty());
}

TEST_F(X11Window, AWindowRaisedFromOutsideComesOnTopInTheModel) {
    WindowThread under("under", [](PaintedWindow& pw) { pw.rgb = 0x0000FF; });
    WindowThread over("over", [](PaintedWindow& pw) { pw.rgb = 0x00FF00; });
    under.show({100, 100, 200, 200});
    over.show({200, 200, 200, 200});
    ASSERT_TRUE(Shows(probe, 250, 250, 0x00FF00));
    const ::Window underId = probe.windowTitled("under");
    ASSERT_NE(underId, 0u);
    XRaiseWindow(probe.display(), underId);
    XSync(probe.display(), False);
    EXPECT_TRUE(Shows(probe, 250, 250, 0x0000FF));
    EXPECT_TRUE(WaitUntil([&] { return under.window().placement().above(over.window().placement()); }, kLimit));
    over.run([&] { over.window().bringToTop(); });
    EXPECT_TRUE(Shows(probe, 250, 250, 0x00FF00)) << "the model's raise still holds";
}

TEST_F(X11Window, RoundCornersShowTheRootWithoutACompositor) {
    WindowThread w("round", [](PaintedWindow& pw) { pw.corner = 20; });
    w.show({100, 100, 200, 100});
    ASSERT_TRUE(Shows(probe, 200, 150, 0xFF0000));
    for (const auto& [x, y] : {std::pair{101, 101}, {298, 101}, {101, 198}, {298, 198}}) {
        EXPECT_TRUE(Shows(probe, x, y, kRoot)) << x << "," << y;
    }
    EXPECT_EQ(probe.pixel(200, 101), 0xFF0000u);
}

// The server keeps a shape across a resize: a window that grows and no
// longer cuts its corners is seen whole at its new size.
TEST_F(X11Window, AResizedWindowIsShapedAfresh) {
    WindowThread w("reshaped", [](PaintedWindow& pw) { pw.corner = 20; });
    w.show({100, 100, 200, 100});
    ASSERT_TRUE(Shows(probe, 101, 101, kRoot));
    w.run([&] {
        w.window().corner = 0;
        w.window().setRect({100, 100, 200, 300});
    });
    EXPECT_TRUE(Shows(probe, 200, 350, 0xFF0000)) << "below the old size";
    EXPECT_TRUE(Shows(probe, 101, 101, 0xFF0000)) << "in the old corner";
    EXPECT_TRUE(Shows(probe, 298, 398, 0xFF0000));
}

TEST_F(X11Window, HintsFollowClassTitleAndRole) {
    const struct {
        platform::WindowRole role;
        const char* type;
        bool unmanaged;
    } cases[] = {
        {platform::WindowRole::Normal, "_NET_WM_WINDOW_TYPE_NORMAL", false},
        {platform::WindowRole::Utility, "_NET_WM_WINDOW_TYPE_UTILITY", false},
        {platform::WindowRole::PopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU", true},
        {platform::WindowRole::Tooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP", true},
        {platform::WindowRole::Notification, "_NET_WM_WINDOW_TYPE_NOTIFICATION", true},
        {platform::WindowRole::Splash, "_NET_WM_WINDOW_TYPE_SPLASH", false},
        {platform::WindowRole::Dialog, "_NET_WM_WINDOW_TYPE_DIALOG", false},
    };
    for (const auto& c : cases) {
        const std::string title = std::string("开始录制 ") + c.type;
        WindowThread w(title, [&](PaintedWindow& pw) {
            pw.setRole(c.role);
            pw.setTaskbarButton(false);
        });
        w.show({10, 10, 40, 40});
        ASSERT_TRUE(Shows(probe, 20, 20, 0xFF0000));
        ::Window id = 0;
        ASSERT_TRUE(WaitUntil([&] { return (id = probe.windowTitled(title)) != 0; }, kLimit));
        EXPECT_EQ(probe.atoms(id, "_NET_WM_WINDOW_TYPE"), std::vector<std::string>{c.type});
        EXPECT_EQ(probe.overrideRedirect(id), c.unmanaged) << c.type;
        EXPECT_EQ(probe.property(id, "WM_CLASS"), std::string("PaintedWnd\0PaintedWnd\0", 22));
        EXPECT_EQ(probe.atoms(id, "_NET_WM_STATE"), std::vector<std::string>{"_NET_WM_STATE_SKIP_TASKBAR"});
        EXPECT_EQ(probe.cardinals(id, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0, 0, 0})) << "no decoration";
        const auto hints = probe.cardinals(id, "WM_HINTS");
        ASSERT_GE(hints.size(), 2u);
        EXPECT_EQ(hints[1], 0) << "shown without activation: no focus";
        EXPECT_EQ(probe.cardinals(id, "_NET_WM_USER_TIME"), std::vector<long>{0});
    }
}

TEST_F(X11Window, AnActivatedWindowTakesTheFocus) {
    WindowThread quiet("quiet");
    quiet.show({10, 10, 50, 50});
    ASSERT_TRUE(Shows(probe, 20, 20, 0xFF0000));
    const ::Window quietId = probe.windowTitled("quiet");
    WindowThread active("active");
    active.run([&] {
        active.window().setRect({100, 10, 50, 50});
        active.window().activate();
        active.window().show(true);
    });
    ASSERT_TRUE(Shows(probe, 120, 20, 0xFF0000));
    const ::Window activeId = probe.windowTitled("active");
    ASSERT_NE(activeId, 0u);
    const auto focused = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(probe.display(), &focus, &revert);
        return focus;
    };
    quiet.run([&] { quiet.window().activate(); });
    EXPECT_TRUE(WaitUntil([&] { return focused() == quietId; }, kLimit));
    EXPECT_EQ(probe.cardinals(quietId, "WM_HINTS").at(1), 1) << "once activated it takes input";
}

// With a compositing manager the window has an alpha channel of its own.
TEST_F(X11Window, ACompositorGivesWindowsA32BitVisual) {
    const Atom selection = XInternAtom(probe.display(), "_NET_WM_CM_S0", False);
    const ::Window owner =
        XCreateSimpleWindow(probe.display(), DefaultRootWindow(probe.display()), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(probe.display(), selection, owner, CurrentTime);
    XSync(probe.display(), False);
    WindowThread w("translucent", [](PaintedWindow& pw) { pw.corner = 10; });
    w.show({100, 100, 100, 100});
    ::Window id = 0;
    ASSERT_TRUE(WaitUntil([&] { return (id = probe.windowTitled("translucent")) != 0; }, kLimit));
    XWindowAttributes attributes{};
    XGetWindowAttributes(probe.display(), id, &attributes);
    EXPECT_EQ(attributes.depth, 32);
    EXPECT_TRUE(Shows(probe, 150, 150, 0xFF0000));
}

TEST_F(X11Window, ThePointerReachesTheHandlerInClientCoordinates) {
    WindowThread w("pointer");
    w.show({100, 100, 200, 150});
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    const auto got = [&](MessageId id, std::size_t count = 1) {
        return WaitUntil(
            [&] {
                std::size_t n = 0;
                for (const auto& m : w.window().mouse()) n += m.id == id ? 1 : 0;
                return n >= count;
            },
            kLimit);
    };
    const auto last = [&](MessageId id) {
        Mouse found{};
        for (const auto& m : w.window().mouse())
            if (m.id == id) found = m;
        return found;
    };

    probe.moveTo(130, 140);
    ASSERT_TRUE(got(platform::WM_MOUSEMOVE));
    probe.button(1, true);
    ASSERT_TRUE(got(platform::WM_LBUTTONDOWN));
    EXPECT_EQ(last(platform::WM_LBUTTONDOWN).x, 30);
    EXPECT_EQ(last(platform::WM_LBUTTONDOWN).y, 40);
    EXPECT_EQ(last(platform::WM_LBUTTONDOWN).wParam, platform::MK_LBUTTON);
    probe.moveTo(350, 300);  // out of the window with the button down
    ASSERT_TRUE(WaitUntil([&] { return last(platform::WM_MOUSEMOVE).x == 250; }, kLimit))
        << "held, the pointer is ours";
    EXPECT_EQ(last(platform::WM_MOUSEMOVE).y, 200);
    EXPECT_EQ(last(platform::WM_MOUSEMOVE).wParam, platform::MK_LBUTTON);
    probe.button(1, false);
    ASSERT_TRUE(got(platform::WM_LBUTTONUP));
    EXPECT_EQ(last(platform::WM_LBUTTONUP).x, 250);
    EXPECT_TRUE(got(platform::WM_MOUSELEAVE));

    probe.moveTo(200, 200);
    probe.click(1);
    probe.click(1);
    ASSERT_TRUE(got(platform::WM_LBUTTONDBLCLK));
    EXPECT_EQ(last(platform::WM_LBUTTONDBLCLK).x, 100);

    probe.click(3);
    ASSERT_TRUE(got(platform::WM_RBUTTONUP));
    EXPECT_EQ(last(platform::WM_RBUTTONDOWN).wParam, platform::MK_RBUTTON);
    EXPECT_EQ(last(platform::WM_RBUTTONUP).y, 100);

    probe.click(5);
    ASSERT_TRUE(got(platform::WM_MOUSEWHEEL));
    const Mouse wheel = last(platform::WM_MOUSEWHEEL);
    EXPECT_EQ(static_cast<std::int16_t>(wheel.wParam >> 16), -platform::WHEEL_DELTA);
    EXPECT_EQ(wheel.x, 200) << "the wheel gives the point on the screen";
}

TEST_F(X11Window, TheCursorIsTheOneTheWindowSets) {
    WindowThread w("cursor");
    w.show({100, 100, 200, 150});
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    probe.moveTo(150, 150);
    const auto shape = [&] { return probe.cursorImage(); };
    const auto arrow = shape();
    w.run([&] { w.window().setCursor(platform::PointerShape::Hand); });
    EXPECT_TRUE(WaitUntil([&] { return shape() != arrow; }, kLimit));
    w.run([&] { w.window().setCursor(platform::PointerShape::Arrow); });
    EXPECT_TRUE(WaitUntil([&] { return shape() == arrow; }, kLimit));
}

TEST_F(X11Window, ADragOnTheCaptionMovesTheWindowThroughItsClamp) {
    WindowThread w("caption", [](PaintedWindow& pw) {
        pw.captionHeight = 30;
        pw.keepTop = true;
    });
    w.show({100, 100, 200, 150});
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));

    probe.moveTo(150, 110);
    probe.button(1, true);
    for (int step = 1; step <= 10; ++step) probe.moveTo(150 + step * 10, 110 + step * 6);
    probe.button(1, false);
    EXPECT_TRUE(WaitUntil([&] { return w.window().rect() == Rect{200, 160, 200, 150}; }, kLimit));
    EXPECT_TRUE(Shows(probe, 390, 300, 0xFF0000));
    EXPECT_TRUE(Shows(probe, 150, 150, kRoot));
    for (const auto& m : w.window().mouse()) {
        EXPECT_NE(m.id, platform::WM_LBUTTONDOWN) << "a press on the caption is the window's, not the client's";
    }

    // Dragged above the screen, the title bar stays on it.
    probe.moveTo(250, 170);
    probe.button(1, true);
    probe.moveTo(250, 20);
    probe.moveTo(250, 5);
    probe.button(1, false);
    EXPECT_TRUE(WaitUntil([&] { return w.window().rect() == Rect{200, 0, 200, 150}; }, kLimit));
    ASSERT_TRUE(Shows(probe, 250, 2, 0xFF0000)) << "the screen follows the model";

    // Below the caption the press is the client's.
    probe.moveTo(250, 100);
    probe.click(1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& m : w.window().mouse())
                if (m.id == platform::WM_LBUTTONDOWN && m.y == 100) return true;
            return false;
        },
        kLimit));
}

TEST_F(X11Window, SeveralInvalidationsInOneTurnPaintOnce) {
    WindowThread w("damage");
    w.show({100, 100, 200, 150});
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    ASSERT_TRUE(WaitUntil([&] { return w.window().paints.load() >= 1; }, kLimit));
    const int before = w.window().paints.load();
    w.run([&] {
        w.window().invalidate({10, 10, 5, 5});
        w.window().invalidate({50, 20, 10, 10});
        w.window().invalidate({30, 60, 5, 5});
    });
    ASSERT_TRUE(WaitUntil([&] { return w.window().paints.load() > before; }, kLimit));
    w.run([] {});  // a later turn of the loop
    EXPECT_EQ(w.window().paints.load(), before + 1);
    EXPECT_EQ(w.window().lastDirty(), (Rect{10, 10, 50, 55})) << "the marks merged";
    w.run([] {});
    EXPECT_EQ(w.window().paints.load(), before + 1) << "nothing changed, nothing painted";
}

TEST_F(X11Window, TheWindowManagersBoundsComeBackToTheModel) {
    WindowThread w("granted");
    w.show({100, 100, 200, 150});
    ::Window id = 0;
    ASSERT_TRUE(WaitUntil([&] { return (id = probe.windowTitled("granted")) != 0; }, kLimit));
    ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    XMoveResizeWindow(probe.display(), id, 300, 250, 120, 80);
    XSync(probe.display(), False);
    EXPECT_TRUE(WaitUntil([&] { return w.window().rect() == Rect{300, 250, 120, 80}; }, kLimit));
    EXPECT_TRUE(Shows(probe, 410, 320, 0xFF0000));
}

TEST(X11WindowLost, ALostServerLeavesTheModel) {
    XvfbDisplay display(800, 600);
    WindowThread w("survivor");
    w.show({100, 100, 200, 150});
    {
        ScreenProbe probe;  // Xlib would end the process with its server
        probe.setRootBackground(kRoot);
        ASSERT_TRUE(Shows(probe, 150, 150, 0xFF0000));
    }
    display.stop();
    w.run([&] {
        w.window().setRect({10, 20, 30, 40});
        w.window().invalidateAll();
    });
    w.run([] {});
    EXPECT_EQ(w.window().rect(), (Rect{10, 20, 30, 40}));
    EXPECT_TRUE(w.window().isVisible());
    std::string json;
    EXPECT_EQ(platform::Window::dumpOf(w.window().handle(), json), platform::SendStatus::Ok);
    WindowThread later("later");
    later.show({0, 0, 10, 10});
    EXPECT_TRUE(later.window().isVisible());
}

TEST(X11WindowHeadless, WithoutADisplayTheModelRunsAlone) {
    lumo::test::ScopedEnv noDisplay("DISPLAY", "");
    WindowThread w("headless");
    w.show({100, 100, 200, 150});
    w.run([&] { w.window().invalidateAll(); });
    w.run([] {});
    EXPECT_EQ(w.window().paints.load(), 0);
    EXPECT_TRUE(w.window().isVisible());
    EXPECT_EQ(w.window().rect(), (Rect{100, 100, 200, 150}));
}

}  // namespace

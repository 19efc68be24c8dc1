#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/tests/TestWindows.h"

namespace {

using namespace std::chrono_literals;
using lumo::test::FnWindow;
using lumo::test::LoopThread;
using platform::LResult;
using platform::SendStatus;
using platform::Window;

TEST(Window, FoundByClassOrTitleUntilDestroyed) {
    FnWindow main;
    main.create("Velmaro", "Lumora");
    FnWindow tip;
    tip.create("FloatUIWnd", "Lumora悬浮窗");

    EXPECT_EQ(Window::findByClass("Velmaro"), main.handle());
    EXPECT_EQ(Window::findByClass("velmaro"), main.handle()) << "class names in any letter case";
    EXPECT_EQ(Window::findByTitle("Lumora悬浮窗"), tip.handle());
    EXPECT_EQ(Window::find("FloatUIWnd", "Lumora悬浮窗"), tip.handle());
    EXPECT_EQ(Window::find("Velmaro", "Lumora悬浮窗"), 0u);
    EXPECT_EQ(Window::findByTitle("Scrivo"), 0u);

    tip.setTitle("BriselLumora");
    EXPECT_EQ(Window::findByTitle("BriselLumora"), tip.handle());
    EXPECT_EQ(Window::findByTitle("Lumora悬浮窗"), 0u);

    const auto handle = main.handle();
    main.destroy();
    EXPECT_FALSE(Window::isWindow(handle));
    EXPECT_EQ(Window::findByClass("Velmaro"), 0u);
    EXPECT_FALSE(Window::postMessage(handle, platform::WM_USER));
    EXPECT_EQ(Window::sendMessage(handle, platform::WM_USER).status, SendStatus::NoWindow);
    tip.destroy();
}

TEST(Window, LifeMessagesComeInOrder) {
    std::vector<platform::MessageId> seen;
    struct Final : FnWindow {
        bool* finished;
        void onFinalMessage() override { *finished = true; }
    } window;
    bool finished = false;
    window.finished = &finished;
    window.onMessage = [&](platform::MessageId id, platform::WParam, platform::LParam) -> std::optional<LResult> {
        seen.push_back(id);
        return std::nullopt;
    };
    window.create("Life", "life");
    EXPECT_EQ(window.send(platform::WM_CLOSE), 0);
    EXPECT_FALSE(window.exists());
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, (std::vector<platform::MessageId>{platform::WM_CREATE, platform::WM_CLOSE, platform::WM_DESTROY,
                                                      platform::WM_NCDESTROY}));
}

TEST(Window, SentFromAnotherThreadReturnsTheHandlersResult) {
    std::atomic<platform::ThreadId> handledOn{0};
    LoopThread ui([&](platform::MessageId id, platform::WParam w, platform::LParam l) -> std::optional<LResult> {
        if (id != 1325) return std::nullopt;
        handledOn = platform::MessageQueue::currentThreadId();
        return static_cast<LResult>(w * 100 + l);
    });
    const auto result = Window::sendMessage(ui.handle(), 1325, 4, 2);
    EXPECT_EQ(result.status, SendStatus::Ok);
    EXPECT_EQ(result.result, 402);
    EXPECT_EQ(handledOn, ui.threadId()) << "the handler runs on the window's thread";
}

TEST(Window, CopyDataReachesTheHandlerWithSenderIdAndBytes) {
    std::string text;
    platform::WParam from = 0, id = 0;
    LoopThread host(
        [&](platform::MessageId m, platform::WParam w, platform::LParam l) -> std::optional<LResult> {
            if (m != platform::WM_COPYDATA) return std::nullopt;
            const auto* block = reinterpret_cast<const platform::CopyData*>(l);
            from = w;
            id = block->id;
            text = std::string(block->text());
            return static_cast<LResult>(block->size);
        },
        "RecordHost", "Scrivo");
    const std::string command = std::string("{\"command\":4}") + '\0';
    const auto result = Window::sendCopyData(Window::findByTitle("Scrivo"), 0x1234, 0, command);
    EXPECT_EQ(result.result, 14);
    EXPECT_EQ(text, "{\"command\":4}");
    EXPECT_EQ(from, 0x1234u);
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(Window::postMessage(host.handle(), platform::WM_COPYDATA, 0, 0)) << "copy data is sent, never posted";
}

TEST(Window, TwoThreadsSendingToEachOtherDoNotDeadlock) {
    std::atomic<platform::WindowHandle> other{0};
    LoopThread a([&](platform::MessageId id, platform::WParam, platform::LParam l) -> std::optional<LResult> {
        if (id == platform::WM_USER + 1) {
            // While this waits, b's handler sends back to this thread's window.
            return Window::sendMessage(other, platform::WM_USER + 2, 0, l).result + 1;
        }
        if (id == platform::WM_USER + 3) return l * 2;
        return std::nullopt;
    });
    LoopThread b([&](platform::MessageId id, platform::WParam, platform::LParam l) -> std::optional<LResult> {
        if (id == platform::WM_USER + 2)
            return Window::sendMessage(a.handle(), platform::WM_USER + 3, 0, l).result + 10;
        return std::nullopt;
    });
    other = b.handle();
    EXPECT_EQ(Window::sendMessage(a.handle(), platform::WM_USER + 1, 0, 5).result, 21);
}

TEST(Window, SendToABusyThreadTimesOutOnlyBeforeTheHandlerTakesIt) {
    std::atomic<bool> release{false};
    std::promise<void> inside;
    LoopThread busy([&](platform::MessageId id, platform::WParam, platform::LParam) -> std::optional<LResult> {
        if (id == platform::WM_USER + 1) {
            inside.set_value();
            while (!release) std::this_thread::sleep_for(1ms);
            return 1;
        }
        if (id == platform::WM_USER + 2) return 2;
        return std::nullopt;
    });
    ASSERT_TRUE(busy.window().post(platform::WM_USER + 1));
    inside.get_future().wait();
    const auto waited = Window::sendMessage(busy.handle(), platform::WM_USER + 2, 0, 0, 100);
    EXPECT_EQ(waited.status, SendStatus::TimedOut);
    release = true;
    EXPECT_EQ(Window::sendMessage(busy.handle(), platform::WM_USER + 2, 0, 0, 5000).result, 2);
}

TEST(Window, PostedMessagesReachTheWindowInOrderWithTheirPayloads) {
    std::vector<int> seen;
    std::promise<void> done;
    LoopThread ui([&](platform::MessageId id, platform::WParam w, platform::LParam) -> std::optional<LResult> {
        if (id == 1248) seen.push_back(*platform::PayloadOf<int>(w));
        if (id == 1249) done.set_value();
        return std::nullopt;
    });
    for (int i = 0; i < 500; ++i) {
        auto value = std::make_unique<int>(i);
        ASSERT_TRUE(Window::postPayload(ui.handle(), 1248, value));
    }
    ui.window().post(1249);
    done.get_future().wait();
    ASSERT_EQ(seen.size(), 500u);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[i], i);
}

TEST(Window, ModalRunEndsWithTheWindowAndReturnsItsCloseCode) {
    FnWindow box;
    box.create("MsgWnd", "msgwnd");
    box.setTimer(1, 10);
    int ticks = 0;
    box.onMessage = [&](platform::MessageId id, platform::WParam, platform::LParam) -> std::optional<LResult> {
        if (id == platform::WM_TIMER && ++ticks == 3) box.close(1);
        return std::nullopt;
    };
    EXPECT_EQ(box.showModal(), 1);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(box.exists());
}

TEST(Window, QuitInANestedModalRunEndsTheOuterLoopToo) {
    FnWindow main, cover;
    main.create("Velmaro", "Lumora");
    main.onMessage = [&](platform::MessageId id, platform::WParam, platform::LParam) -> std::optional<LResult> {
        if (id == platform::WM_USER) {
            cover.create("PopWnd", "缓存窗口");
            cover.onMessage = [](platform::MessageId m, platform::WParam w,
                                 platform::LParam) -> std::optional<LResult> {
                if (m == platform::WM_SYSCOMMAND && w == platform::SC_CLOSE) {
                    platform::MessageQueue::current().postQuit(0);
                    return 0;
                }
                return std::nullopt;
            };
            cover.post(platform::WM_SYSCOMMAND, platform::SC_CLOSE);
            cover.showModal();
            return 0;
        }
        return std::nullopt;
    };
    main.post(platform::WM_USER);
    EXPECT_EQ(main.showModal(), 0);
    EXPECT_TRUE(main.exists()) << "the outer run ended by the quit message, not by its window";
    cover.destroy();
    main.destroy();
}

}  // namespace

// Topmost windows lie above the others; within a band the window raised
// last lies on top, and a new window is raised.
TEST(Window, ZOrderFollowsCreationRaisesAndTheTopmostBand) {
    FnWindow first, second, third;
    first.create("Z", "first");
    second.create("Z", "second");
    third.create("Z", "third");
    const auto a = first.handle(), b = second.handle(), c = third.handle();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<platform::WindowHandle> stack;
    } steps[] = {
        {"new windows on top", [] {}, {c, b, a}},
        {"first brought to top", [&] { first.bringToTop(); }, {a, c, b}},
        {"second made topmost", [&] { second.setTopmost(true); }, {b, a, c}},
        {"third brought to top stays below the topmost", [&] { third.bringToTop(); }, {b, c, a}},
        {"second no longer topmost goes on top of the others", [&] { second.setTopmost(false); }, {b, c, a}},
        {"first made topmost", [&] { first.setTopmost(true); }, {a, b, c}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(Window::zOrder(), step.stack) << step.what;
    }
    platform::WindowPlacement placement;
    ASSERT_EQ(Window::placementOf(a, placement), SendStatus::Ok);
    EXPECT_TRUE(placement.topmost);
    EXPECT_FALSE(placement.visible);
    first.show(true);
    first.setRect({10, 20, 300, 200});
    ASSERT_EQ(Window::placementOf(a, placement), SendStatus::Ok);
    EXPECT_TRUE(placement.visible);
    EXPECT_EQ(placement.rect, (platform::Rect{10, 20, 300, 200}));

    third.destroy();
    EXPECT_EQ(Window::placementOf(c, placement), SendStatus::NoWindow);
    EXPECT_EQ(Window::zOrder(), (std::vector<platform::WindowHandle>{a, b}));
    first.destroy();
    second.destroy();
}

// The focus belongs to the shown window activated last; a modal run takes
// it unless told not to, and a window hidden or gone gives it back.
TEST(Window, TheFocusFollowsActivationAmongShownWindows) {
    // The focus seen from inside a modal run of a new window, which then
    // ends itself; and that window's handle.
    const auto focusDuringRun = [](bool takeFocus) {
        FnWindow splash;
        splash.create("F", "splash");
        platform::WindowHandle seen = 0;
        splash.onMessage = [&](platform::MessageId m, platform::WParam, platform::LParam) -> std::optional<LResult> {
            if (m != platform::WM_USER) return std::nullopt;
            seen = Window::foreground();
            splash.destroy();
            return 0;
        };
        const auto handle = splash.handle();
        splash.post(platform::WM_USER);
        splash.showModal(takeFocus);
        return std::pair{seen, handle};
    };

    FnWindow first, second;
    first.create("F", "first");
    second.create("F", "second");
    const auto a = first.handle(), b = second.handle();
    struct Step {
        const char* what;
        std::function<void()> change;
        platform::WindowHandle focus;
    } steps[] = {
        {"nothing activated", [] {}, 0},
        {"activated while hidden", [&] { second.activate(); }, 0},
        {"shown after its activation", [&] { second.show(true); }, b},
        {"a run without the focus", [&] { EXPECT_EQ(focusDuringRun(false).first, b) << "the focus stays with second"; },
         b},
        {"a run as Windows shows it",
         [&] {
             const auto [seen, splash] = focusDuringRun(true);
             EXPECT_EQ(seen, splash) << "the running window has the focus";
         },
         b},
        {"first activated and shown", [&] { first.activate(), first.show(true); }, a},
        {"first hidden", [&] { first.show(false); }, b},
        {"second gone", [&] { second.destroy(); }, 0},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(Window::foreground(), step.focus) << step.what;
    }
    EXPECT_EQ(Window::zOrder().front(), a) << "activation raises";
    first.destroy();
}

// What a tool asks of a window of another thread runs on that thread; a
// plain window dumps itself and has no control to click.
TEST(Window, DumpAndClickRunOnTheWindowsThread) {
    std::atomic<platform::ThreadId> clickedOn{0};
    struct Traced : FnWindow {
        std::atomic<platform::ThreadId>* clickedOn = nullptr;
        bool click(const std::string& name) override {
            *clickedOn = platform::MessageQueue::currentThreadId();
            return name == "ok";
        }
    };
    LoopThread loop([](platform::MessageId, platform::WParam, platform::LParam) { return std::nullopt; }, "Plain",
                    "plain window");
    loop.window().setRect({1, 2, 30, 40});
    loop.window().setTimer(1013, 60000);

    std::string json;
    ASSERT_EQ(Window::dumpOf(loop.handle(), json), SendStatus::Ok);
    EXPECT_EQ(json, R"({"window":{"class":"Plain","height":40,"timers":{"1013":60000},"title":"plain window",)"
                    R"("topmost":false,"visible":false,"width":30,"x":1,"y":2}})");
    bool clicked = true;
    EXPECT_EQ(Window::clickOn(loop.handle(), "ok", clicked), SendStatus::Ok);
    EXPECT_FALSE(clicked);

    Traced traced;
    traced.clickedOn = &clickedOn;
    std::promise<platform::WindowHandle> created;
    std::thread owner([&] {
        traced.create("Traced", "traced");
        created.set_value(traced.handle());
        int quitCode = 0;
        platform::MessageQueue::current().runUntil([&] { return !traced.exists(); }, quitCode);
    });
    const auto handle = created.get_future().get();
    EXPECT_EQ(Window::clickOn(handle, "ok", clicked), SendStatus::Ok);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(Window::clickOn(handle, "missing", clicked), SendStatus::Ok);
    EXPECT_FALSE(clicked);
    EXPECT_EQ(clickedOn.load(), traced.threadId());
    traced.close();
    owner.join();
    EXPECT_EQ(Window::clickOn(handle, "ok", clicked), SendStatus::NoWindow);
    EXPECT_EQ(Window::dumpOf(handle, json), SendStatus::NoWindow);
}

// The scrolling lists of the upload list and the environment check on a
// private X server, driven by the real pointer (XTest) and read back from
// the screen: the wheel scrolls by rows, the bar's thumb drags, a click
// after scrolling reaches the row now shown, and the check's list follows a
// drag and flings on with its inertia up to its ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ui/ScrollDrag.h"
#include "service/windows/EnvironCheckWnd.h"
#include "service/windows/tests/UploadListFixture.h"
#include "tests/support/ScreenProbe.h"

namespace {

using lumo::test::Pump;
using lumo::test::ScreenProbe;
using lumo::test::XvfbDisplay;
using platform::Rect;
using platform::ui::Control;
using namespace std::chrono_literals;

constexpr std::uint32_t kRoot = 0x00C000;  // the desktop under the windows
constexpr std::uint32_t kTrack = 0xF0F0F0;
constexpr std::uint32_t kThumb = 0xC4C4C4;
// Far enough for a hung test, never reached by a passing one.
constexpr auto kLimit = 20s;

Rect OnScreen(const platform::Window& window, const Rect& client) {
    const Rect place = window.rect();
    return Rect{place.x + client.x, place.y + client.y, client.width, client.height};
}

int CenterX(const Rect& r) { return r.x + r.width / 2; }
int CenterY(const Rect& r) { return r.y + r.height / 2; }

std::vector<std::uint32_t> Pixels(const ScreenProbe& screen, const Rect& r) {
    return screen.pixels(r.x, r.y, r.width, r.height);
}

// Pumps the window's thread until the screen shows the window's area
// painted and still.
bool Painted(const ScreenProbe& screen, const Rect& area) {
    std::vector<std::uint32_t> last;
    return Pump(
        [&] {
            std::vector<std::uint32_t> now = Pixels(screen, area);
            const bool still = now == last && std::find(now.begin(), now.end(), kRoot) == now.end();
            last = std::move(now);
            return still;
        },
        kLimit);
}

// The pointer's moves run on a thread of their own while this one, the
// windows' thread, handles what they cause.
void WhilePumping(const std::function<void()>& hand) {
    std::atomic<bool> done{false};
    std::thread mover([&] {
        hand();
        done = true;
    });
    Pump([&] { return done.load(); }, kLimit);
    mover.join();
}

// The pointer from one point to another in steps of `step` pixels every 10 ms.
void Glide(ScreenProbe& screen, int x, int fromY, int toY, int step) {
    const int direction = toY > fromY ? 1 : -1;
    for (int y = fromY; y != toY;) {
        y = std::abs(toY - y) <= step ? toY : y + direction * step;
        screen.moveTo(x, y);
        std::this_thread::sleep_for(10ms);
    }
}

class UploadListScrolling : public testing::Test, public lumo::test::UploadListFixture {
protected:
    UploadListScrolling() {
        screen.setRootBackground(kRoot);
        // Rows come on top: "/lessons/39" first, "/lessons/00" last.
        for (int i = 0; i < 40; ++i) Add(Task("/lessons/" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
        rows = list.findControl("uploadlist");
        list.ShowToFront();
        view = rows->viewRect();
        EXPECT_TRUE(Painted(screen, OnScreen(list, view)));
    }

    Control* Row(int index) const { return rows->children()[static_cast<std::size_t>(index)].get(); }
    // The rows' pixels on the screen, the bar left out.
    std::vector<std::uint32_t> RowPixels(int top, int height) const {
        const Rect shown = OnScreen(list, view);
        return screen.pixels(shown.x, shown.y + top, view.width, height);
    }
    void Wheel(int button, int notches) {
        for (int i = 0; i < notches; ++i) screen.click(static_cast<unsigned>(button));
    }

    ScreenProbe screen;
    Control* rows = nullptr;
    Rect view;
};

TEST_F(UploadListScrolling, TheWheelScrollsByRowsAndTheScreenShowsTheLaterRows) {
    const int line = rows->scrollLine();
    ASSERT_EQ(line, 64);
    EXPECT_EQ(rows->scrollRange(), 40 * line - view.height);
    const std::vector<std::uint32_t> before = RowPixels(0, view.height);

    const Rect shown = OnScreen(list, view);
    screen.moveTo(shown.x + 4, shown.y + view.height / 2);
    Wheel(5, 3);
    ASSERT_TRUE(Pump([&] { return rows->scrollPos() == 3 * line; }, kLimit)) << rows->scrollPos();
    // What stood three rows lower is now at the top, pixel for pixel.
    const std::vector<std::uint32_t> moved(before.begin() + 3 * line * view.width, before.end());
    EXPECT_TRUE(Pump([&] { return RowPixels(0, view.height - 3 * line) == moved; }, kLimit));

    Wheel(4, 1);
    EXPECT_TRUE(Pump([&] { return rows->scrollPos() == 2 * line; }, kLimit)) << rows->scrollPos();
    Wheel(5, 100);
    EXPECT_TRUE(Pump([&] { return rows->scrollPos() == rows->scrollRange(); }, kLimit)) << "it stops at the end";
    const Rect last = OnScreen(list, Row(39)->rect());
    EXPECT_EQ(last.y + last.height, shown.y + view.height) << "the last row at the bottom of the view";
}

TEST_F(UploadListScrolling, TheBarsThumbFollowsThePointerAndShowsWhereTheListStands) {
    const Rect track = OnScreen(list, rows->scrollTrack());
    const Rect thumb = OnScreen(list, rows->scrollThumb());
    ASSERT_GT(track.height, 0);
    EXPECT_EQ(thumb.height, track.height * view.height / (40 * 64)) << "the visible share";
    EXPECT_TRUE(Pump([&] { return screen.pixel(CenterX(thumb), CenterY(thumb)) == kThumb; }, kLimit));

    const int moveBy = 120;
    WhilePumping([&] {
        screen.moveTo(CenterX(thumb), CenterY(thumb));
        screen.button(1, true);
        Glide(screen, CenterX(thumb), CenterY(thumb), CenterY(thumb) + moveBy, 10);
        screen.button(1, false);
    });
    const int span = track.height - thumb.height;
    const int expected = (moveBy * rows->scrollRange() + span / 2) / span;
    EXPECT_TRUE(Pump([&] { return rows->scrollPos() == expected; }, kLimit)) << rows->scrollPos() << " " << expected;
    const Rect moved = OnScreen(list, rows->scrollThumb());
    EXPECT_EQ(moved.y, thumb.y + moveBy);
    EXPECT_TRUE(Pump(
        [&] {
            return screen.pixel(CenterX(moved), CenterY(moved)) == kThumb &&
                   screen.pixel(CenterX(thumb), thumb.y + 2) == kTrack;
        },
        kLimit))
        << "the thumb is drawn at its new place";
}

TEST_F(UploadListScrolling, AClickAfterScrollingPausesTheRowNowUnderThePointer) {
    const Rect pause = OnScreen(list, UploadRow(Row(1)).child(UploadRow::kPause)->rect());
    ASSERT_EQ(UploadRow(Row(1)).path(), "/lessons/38");
    screen.moveTo(CenterX(pause), CenterY(pause));
    Wheel(5, 3);
    ASSERT_TRUE(Pump([&] { return rows->scrollPos() == 3 * 64; }, kLimit));
    ASSERT_TRUE(Painted(screen, OnScreen(list, view)));

    screen.click(1);
    const UploadRow now(Row(4));
    ASSERT_EQ(now.path(), "/lessons/35");
    EXPECT_TRUE(Pump([&] { return now.shown(UploadRow::kResume); }, kLimit)) << "the row shown there is paused";
    EXPECT_FALSE(now.shown(UploadRow::kPause));
    EXPECT_TRUE(UploadRow(Row(1)).shown(UploadRow::kPause)) << "not the row that stood there before";
    const Json::Value control = Next(uploadTool);
    EXPECT_EQ(control["req"], "uploadControl");
    EXPECT_EQ(control["data"]["weike"], "/lessons/35");
    EXPECT_EQ(control["data"]["controltype"], 0);
}

// The check window with 18 rows (the five of a run and thirteen inserted),
// shown without a run.
class CheckListScrolling : public testing::Test {
protected:
    CheckListScrolling() {
        std::filesystem::copy(lumo::test::SourceDir() / "skin", program.file("skin"),
                              std::filesystem::copy_options::recursive);
        platform::ui::SkinFiles::setInstanceFolder(program.path());
        screen.setRootBackground(kRoot);
        window = std::make_unique<EnvironCheckWnd>(0, 96, EnvironCheckSettings{});
        for (int i = 5; i < 18; ++i)
            window->send(EnvironCheckWnd::kInsertRow, static_cast<platform::WParam>(i), kCheckPassed);
        rows = window->findControl("Checklist");
        window->show();
        view = rows->viewRect();
        EXPECT_TRUE(Painted(screen, OnScreen(*window, view)));
    }
    ~CheckListScrolling() override {
        window->destroy();
        platform::ui::SkinFiles::setInstanceFolder({});
    }

    // A press in the list, the pointer moved by `by` pixels in steps of
    // `step` every 10 ms, and the release without a pause.
    void Fling(int fromY, int by, int step) {
        const Rect shown = OnScreen(*window, view);
        const int x = shown.x + 4;
        WhilePumping([&] {
            screen.moveTo(x, fromY);
            screen.button(1, true);
            Glide(screen, x, fromY, fromY + by, step);
            screen.button(1, false);
        });
    }
    bool Running() const {
        const Json::Value timers = lumo::test::ParseDump(window->dumpState())["window"]["timers"];
        return !timers.empty();
    }
    // Until the list stands still: its timer 10 is gone.
    int Settled() {
        EXPECT_TRUE(Pump([&] { return !Running(); }, kLimit));
        return rows->scrollPos();
    }

    XvfbDisplay display{1920, 1080};
    lumo::test::ProgramFolder program;
    ScreenProbe screen;
    std::unique_ptr<EnvironCheckWnd> window;
    Control* rows = nullptr;
    Rect view;
};

TEST_F(CheckListScrolling, TheListFollowsADragAndStaysWhereAStillPointerLetsGo) {
    ASSERT_EQ(rows->scrollRange(), 18 * 40 - view.height);
    const Rect shown = OnScreen(*window, view);
    const int x = shown.x + 4;
    const int y = shown.y + view.height - 20;
    WhilePumping([&] {
        screen.moveTo(x, y);
        screen.button(1, true);
        Glide(screen, x, y, y - 100, 5);
    });
    EXPECT_TRUE(Pump([&] { return rows->scrollPos() == 100; }, kLimit)) << rows->scrollPos();
    std::this_thread::sleep_for(300ms);  // the pointer rests before it lets go: no speed
    screen.button(1, false);
    EXPECT_EQ(Settled(), 100);
}

TEST_F(CheckListScrolling, AReleaseWithSpeedScrollsOnWithTheInertiaAndStopsAtTheEnds) {
    const Rect shown = OnScreen(*window, view);
    const int bottom = shown.y + view.height - 20;

    Fling(bottom, -100, 5);  // about 0.5 pixels a millisecond
    const int after = Settled();
    EXPECT_GT(after, 100) << "it went on after the release";
    EXPECT_LT(after, rows->scrollRange());

    Fling(bottom, -(view.height - 40), 40);
    EXPECT_EQ(Settled(), rows->scrollRange()) << "a strong fling stops at the end";
    const Rect track = OnScreen(*window, rows->scrollTrack());
    EXPECT_TRUE(Pump(
        [&] {
            return screen.pixel(CenterX(track), track.y + track.height - 3) == kThumb &&
                   screen.pixel(CenterX(track), track.y + 3) == kTrack;
        },
        kLimit))
        << "the thumb is drawn at the bottom";

    Fling(shown.y + 20, view.height - 40, 40);
    EXPECT_EQ(Settled(), 0) << "and back at the top";
}

}  // namespace

#pragma once

namespace platform::ui {

class Control;
struct ControlEvent;

// The drag and inertia scrolling of a list, DuiLib style: the library sets
// the state (a press in the list captures it, the release gives the
// pointer's speed and the steps of the fling) and runs the list's timer 10;
// the list consumes it on each tick with tick().
struct ScrollDrag {
    static constexpr int kTimerId = 10;
    static constexpr unsigned kCaptured = 0x40;

    unsigned buttonState = 0;  // kCaptured while the press holds the list
    int lastX = 0;             // the pointer as the last tick saw it
    int lastY = 0;
    int delta = 0;  // scroll of a tick at the fling's start, + down
    int stepCount = 0;
    int stepsLeft = 0;

    bool captured() const { return (buttonState & kCaptured) != 0; }

    // One tick of timer 10 on `list`, the pointer at (x, y): while captured
    // the content follows the pointer's vertical move since the last tick;
    // then each tick takes one step of the fling, scrolling by delta ×
    // (steps left ÷ step count)², truncated, until no step is left or the
    // list stands at the end it moves to; then the fling is cleared and the
    // timer killed.
    void tick(Control& list, int x, int y);
    // tick() for the list's timer 10; false for any other event.
    bool consume(Control& list, const ControlEvent& event);
};

}  // namespace platform::ui

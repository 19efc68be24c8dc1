#pragma once

// What message 1250 tells a toolbar: show or hide the ball, the ball state
// (FloatUIWnd::BallState) and the monitor to place it on (-1 keeps the
// current one). Posted as the message's payload, one per toolbar.
struct ToolbarDisplayState {
    bool show = false;
    int type = 0;
    int value = -1;
};

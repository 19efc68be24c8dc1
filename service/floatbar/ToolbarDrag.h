#pragma once

#include <cstdlib>

#include "platform/window/Messages.h"
#include "platform/window/WindowPlacement.h"

// The pointer over the toolbar: whether it hovers, whether the left button
// is down, and the cursor's screen point, taken from the window's top-left
// corner and the client point of the last mouse message, so that the real
// pointer and a posted message drive the same drag. UI thread only.
class ToolbarDrag {
public:
    // The screen point of a client point of the window at `place`.
    void Track(const platform::Rect& place, platform::LParam point);
    // The left button goes down at the point: the drag's start.
    void Press(const platform::Rect& place, platform::LParam point);
    void Release() { _buttonDown = false; }
    bool ButtonDown() const { return _buttonDown; }

    void Hover() { _hover = true; }
    void Leave() { _hover = false; }
    bool Hovering() const { return _hover; }

    // The window followed the pointer since the last state change.
    bool Moved() const { return _moved; }
    void SetMoved(bool moved) { _moved = moved; }

    int CursorX() const { return _cursorX; }
    int CursorY() const { return _cursorY; }
    // Where the window's corner goes to stay under the pointer as it was grabbed.
    int Left() const { return _cursorX - _offsetX; }
    int Top() const { return _cursorY - _offsetY; }
    // Only a move up or down moves the toolbar along its edge.
    bool MovedVertically() const { return _cursorY != _downY; }
    // A press and release at most a pixel apart: a click, not a drag.
    bool IsClick() const { return std::abs(_cursorX - _downX) <= 1 && std::abs(_cursorY - _downY) <= 1; }

private:
    bool _hover = false;
    bool _buttonDown = false;
    bool _moved = false;
    int _cursorX = 0;
    int _cursorY = 0;
    int _downX = 0;
    int _downY = 0;
    int _offsetX = 0;
    int _offsetY = 0;
};

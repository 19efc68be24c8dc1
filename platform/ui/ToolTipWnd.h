#pragma once

#include <string>

#include "platform/window/Window.h"

namespace platform::ui {

// The tool tip of a window's controls (the "tooltip" attribute): a small
// pop-up with the text on a light box, below the pointer where it fits on
// the pointer's monitor and above it where it does not. It takes no focus
// and no clicks; its window is made the first time a tip is shown.
class ToolTipWnd : public Window {
public:
    static constexpr const char* kClassName = "ToolTip";

    ToolTipWnd();
    ~ToolTipWnd() override;

    // Shows `text` by the pointer at the screen point (x, y), its font and
    // margins scaled by `scale` (the owner's layout scale).
    void showAt(const std::string& text, int x, int y, double scale, WindowHandle owner);
    void hide();
    const std::string& text() const { return _text; }

    // Where a tip of `size` goes for the pointer at (x, y) on `monitor`:
    // its top-left corner below the pointer's shape, moved left and up to
    // stay on the monitor, and above the pointer where it would reach
    // below it.
    static Rect Place(int x, int y, int width, int height, const Rect& monitor, double scale);

protected:
    void paint(const PaintTarget& target, const Rect& dirty) override;
    void describe(Json::Value& state) const override;

private:
    std::string _text;
    double _scale = 1;
};

}  // namespace platform::ui

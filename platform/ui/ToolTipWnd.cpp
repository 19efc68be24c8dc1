#include "platform/ui/ToolTipWnd.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>

#include "platform/display/MonitorWatch.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/TextMetrics.h"

namespace platform::ui {
namespace {

// The look of the system's tips: dark grey text on white in a grey frame.
constexpr gfx::Color kBackground{0xFFFFFFFF};
constexpr gfx::Color kFrame{0xFF767676};
constexpr gfx::Color kText{0xFF575757};
constexpr int kFontSize = 12;
constexpr int kMargin = 4;
// Below the pointer's hot spot by about the height of its arrow.
constexpr int kBelowPointer = 20;
// Long tips break into lines no wider than this.
constexpr int kMaxTextWidth = 400;

int Scaled(int value, double scale) { return static_cast<int>(std::lround(value * scale)); }

gfx::TextStyle TipStyle(double scale) {
    gfx::TextStyle style;
    style.pixelSize = Scaled(kFontSize, scale);
    style.color = kText;
    style.wrap = true;
    style.vertical = gfx::TextStyle::Align::Start;
    return style;
}

// The monitor under the point (the first one when none holds it), and a
// large area without a display.
Rect MonitorAt(int x, int y) {
    // One connection per UI thread, asked again only after a change.
    thread_local DisplayMonitors display;
    if (const auto m = MonitorHolding(display.monitors(), x, y)) return Rect{m->left, m->top, m->width(), m->height()};
    return Rect{0, 0, 1 << 16, 1 << 16};
}

}  // namespace

ToolTipWnd::ToolTipWnd() {
    setRole(WindowRole::Tooltip);
    setTaskbarButton(false);
}

ToolTipWnd::~ToolTipWnd() {
    if (exists()) destroy();
}

Rect ToolTipWnd::Place(int x, int y, int width, int height, const Rect& monitor, double scale) {
    Rect place{x, y + Scaled(kBelowPointer, scale), width, height};
    if (place.y + height > monitor.y + monitor.height) place.y = y - height;
    place.x = std::max(monitor.x, std::min(place.x, monitor.x + monitor.width - width));
    place.y = std::max(monitor.y, place.y);
    return place;
}

void ToolTipWnd::showAt(const std::string& text, int x, int y, double scale, WindowHandle owner) {
    if (!exists()) create(kClassName, "", owner);
    _text = text;
    _scale = scale;
    const Rect extent = gfx::TextExtent(text, TipStyle(scale), Scaled(kMaxTextWidth, scale));
    const int margin = Scaled(kMargin, scale);
    setRect(Place(x, y, extent.width + 2 * margin, extent.height + 2 * margin, MonitorAt(x, y), scale));
    setTopmost(true);
    invalidateAll();
    show(true);
}

void ToolTipWnd::hide() {
    if (exists() && isVisible()) show(false);
}

void ToolTipWnd::paint(const PaintTarget& target, const Rect& dirty) {
    gfx::Canvas canvas(target);
    gfx::Canvas::Clip clip(canvas, dirty);
    const Rect all{0, 0, target.width, target.height};
    canvas.fill(all, kBackground);
    canvas.stroke(all, kFrame, 1);
    const int margin = Scaled(kMargin, _scale);
    canvas.drawText(_text, Rect{margin, margin, target.width - 2 * margin, target.height - 2 * margin},
                    TipStyle(_scale));
}

void ToolTipWnd::describe(Json::Value& state) const {
    Window::describe(state);
    state["tooltip"]["text"] = _text;
}

}  // namespace platform::ui

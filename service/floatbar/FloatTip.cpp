#include "service/floatbar/FloatTip.h"

#include <algorithm>
#include <list>

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/core/Monitors.h"

namespace {

// Nothing is drawn yet, so the text's width is that of the label's 12-pixel
// font as it advances: wide (East Asian) characters a full em, others half.
int TextWidth(const std::string& text) {
    int width = 0;
    for (const wchar_t c : lumo::text::Utf8ToWide(text)) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
        width += wide ? 12 : 6;
    }
    return width;
}

}  // namespace

FloatTip::FloatTip(platform::WindowHandle owner) : TipWindow(owner) {
    setRole(platform::WindowRole::Notification);
    create(0, "floatToast");
    if (findControl("tip") == nullptr) {
        destroy();
        throw platform::ui::LayoutError("the toast's layout has no label \"tip\"");
    }
    show(false);
}

void FloatTip::SetTipText(const std::string& text) {
    findControl("tip")->setText(text);
    resizeClient(TextWidth(text) + 30, rect().height);
}

void FloatTip::TellOwnerClosed() { platform::Window::sendMessage(_owner, kClosed); }

// Centred on the owner, 30 pixels higher; kept inside the right edge of the
// monitor that holds the toast's current left edge. A toast not shown yet
// lies on no monitor: the one that holds its new left edge keeps it, or it
// would reach past the screen beside a toolbar docked at the right.
void FloatTip::ShowByOwner() {
    platform::Rect place = CentredAboveOwner();
    const platform::Rect self = rect();
    const std::list<MonitorRect> monitors = EnumMonitors();
    const auto holds = [](const MonitorRect& monitor, int x) { return monitor.left < x && x < monitor.right; };
    const bool placedBefore =
        std::any_of(monitors.begin(), monitors.end(), [&](const MonitorRect& m) { return holds(m, self.x); });
    const int left = placedBefore ? self.x : place.x;
    for (const MonitorRect& monitor : monitors) {
        Log::Info(monitor.left, "-", monitor.top, "-", monitor.right, "-", monitor.bottom);
        Log::Info(self.x, "-", self.y, "-", self.x + self.width, "-", self.y + self.height);
        if (holds(monitor, left)) place.x = monitor.right - self.width;
    }
    setRect(place);
    setTopmost(true);
    show(true);
    setTimer(kHideTimer, kShownMs);
}

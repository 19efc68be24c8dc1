#include "service/floatbar/FloatTip.h"

#include "common/runtime/TextConversion.h"
#include "platform/ui/LayoutBuilder.h"
#include "service/core/Monitors.h"
#include "service/log/ServiceLog.h"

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

FloatTip::FloatTip(platform::WindowHandle owner) : _owner(owner) {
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

platform::LResult FloatTip::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case kShow:
            show(true);
            break;
        case kShowBesideOwner:
            ShowBesideOwner();
            break;
        case platform::WM_CLOSE:
            show(false);
            platform::Window::sendMessage(_owner, kClosed);
            return 0;
        case platform::WM_TIMER:
            if (wParam == kHideTimer) {
                show(false);
                killTimer(kHideTimer);
            }
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

// Centred on the owner, 30 pixels higher; kept inside the right edge of the
// monitor that holds the toast's current left edge.
void FloatTip::ShowBesideOwner() {
    platform::WindowPlacement owner;
    platform::Window::placementOf(_owner, owner);
    const platform::Rect self = rect();
    int x = owner.rect.x + owner.rect.width / 2 - self.width / 2;
    for (const MonitorRect& monitor : EnumMonitors()) {
        ServiceLog::Info(monitor.left, "-", monitor.top, "-", monitor.right, "-", monitor.bottom);
        ServiceLog::Info(self.x, "-", self.y, "-", self.x + self.width, "-", self.y + self.height);
        if (monitor.left < self.x && self.x < monitor.right) x = monitor.right - self.width;
    }
    const int y = owner.rect.y + owner.rect.height / 2 - self.height / 2;
    setRect({x, y - 30, self.width, self.height});
    setTopmost(true);
    show(true);
    setTimer(kHideTimer, kShownMs);
}

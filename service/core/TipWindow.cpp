#include "service/core/TipWindow.h"

platform::LResult TipWindow::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case kShow:
            show(true);
            break;
        case kShowByOwner:
            ShowByOwner();
            break;
        case platform::WM_CLOSE:
            show(false);
            TellOwnerClosed();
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

platform::Rect TipWindow::CentredAboveOwner() const {
    platform::WindowPlacement owner;
    platform::Window::placementOf(_owner, owner);
    const platform::Rect self = rect();
    return {owner.rect.x + owner.rect.width / 2 - self.width / 2,
            owner.rect.y + owner.rect.height / 2 - self.height / 2 - 30, self.width, self.height};
}

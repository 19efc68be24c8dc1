#include "service/windows/PopWnd.h"

#include "common/log/LogFront.h"
#include "platform/window/Keys.h"

CPopWnd::CPopWnd(platform::WindowHandle parent) {
    setRole(platform::WindowRole::Dialog);
    create(parent, "缓存窗口");
    setRect({0, 0, 800, 572});
    // The layered window's alpha: the list shows through the cover.
    setOpacity(kAlpha);
    platform::WindowPlacement owner;
    if (parent != 0 && platform::Window::placementOf(parent, owner) == platform::SendStatus::Ok) {
        centerIn(owner.rect);
    }
}

platform::LResult CPopWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    const bool closeKey =
        id == platform::WM_KEYDOWN && (wParam == platform::VK_RETURN || wParam == platform::VK_ESCAPE);
    if ((id == platform::WM_SYSCOMMAND && wParam == platform::SC_CLOSE) || closeKey) {
        // The design ended the whole thread's loop here; the cover's own
        // run is what closing it means.
        Log::Info("cover closed");
        close(0);
        return 0;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

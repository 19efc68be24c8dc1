#include "service/windows/FocusTransitWnd.h"

#include "common/log/LogFront.h"
#include "service/windows/StrongRemind.h"

namespace {

// The slide show's window classes, full screen first; the caption window's title.
constexpr const char* kSlideShowClasses[] = {"paneClassDC", "screenClass"};
constexpr const char* kCaptionTitle = "字幕";

platform::WindowHandle FindSlideShow() {
    for (const char* className : kSlideShowClasses) {
        if (const platform::WindowHandle found = platform::Window::findByClass(className)) return found;
    }
    return 0;
}

}  // namespace

FocusTransitWnd::FocusTransitWnd(platform::WindowHandle owner) { create(owner, "FocusTransitWnd"); }

void FocusTransitWnd::initWindow() {
    const platform::Rect screen = PrimaryScreen();
    _screenWidth = screen.width;
    _screenHeight = screen.height;
    const platform::Rect own = rect();
    setRect({_screenWidth - 20, _screenHeight / 2, own.width, own.height});
    setTopmost(true);
}

platform::LResult FocusTransitWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                 platform::LParam lParam) {
    switch (id) {
        case platform::WM_MOUSEMOVE:
        case platform::WM_LBUTTONDOWN:
        case platform::WM_LBUTTONUP:
        case platform::WM_MOUSEHOVER:
        case platform::WM_MOUSELEAVE:
            return 0;
        case kHandOver:
            if (wParam != 0) HandOver();
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void FocusTransitWnd::HandOver() {
    const platform::WindowHandle slideShow = FindSlideShow();
    if (slideShow == 0 || slideShow == platform::Window::foreground()) return;
    // Only the window in the foreground may give it away: this one takes it
    // first, then hands it on.
    show(true);
    activate();
    setTopmost(true);
    setTopmost(false);
    if (platform::Window::setForegroundOf(slideShow) != platform::SendStatus::Ok) {
        Log::Warning("the slide show did not take the foreground");
    }
    if (const platform::WindowHandle caption = platform::Window::findByTitle(kCaptionTitle)) {
        platform::Window::setTopmostOf(caption, true);
    }
}

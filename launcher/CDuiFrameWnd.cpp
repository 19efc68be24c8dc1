#include "launcher/CDuiFrameWnd.h"

#include <string>

#include "common/log/LogFront.h"
#include "launcher/SplashFrame.h"
#include "launcher/SplashMode.h"

void CDuiFrameWnd::initWindow() { _background = findControl("vlayout_background"); }

void CDuiFrameWnd::ShowNextFrame() {
    _frameIndex = (_frameIndex + 1) % 4;
    const std::string prefix = _splashMode == kTipStripAlt ? "file='image\\th_" : "file='image\\";
    if (_background != nullptr) {
        _background->setBkImage(prefix + std::to_string(_frameIndex) + ".png'");
    }
    bringToTop();
    show(true);
}

platform::LResult CDuiFrameWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                              platform::LParam lParam) {
    if (const auto answer = SplashFrameAnswer(id, wParam)) {
        return *answer;
    }
    switch (id) {
        case platform::WM_CREATE:
            Log::Info("MainFrame Create");
            break;
        case platform::WM_TIMER:
            if (wParam == kStartTimer) {
                Log::Info("TIMER_START");
                setTimer(kFrameTimer, kFramePeriodMs);
                killTimer(kStartTimer);
            } else if (wParam == kFrameTimer) {
                Log::Info("TIMER_LOADMERE");
                ShowNextFrame();
            }
            break;
        case platform::WM_CLOSE:
            Log::Info("receive Close MES");
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

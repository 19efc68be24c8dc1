#include "launcher/CTimeWnd.h"

#include "launcher/SplashFrame.h"
#include "platform/ui/SkinFiles.h"

platform::Rect CTimeWnd::NominalSize(int monitorDpi) {
    return monitorDpi >= kDoubleSizeDpi ? platform::Rect{0, 0, 1176, 876} : platform::Rect{0, 0, 588, 438};
}

std::string CTimeWnd::skinFile() const {
    const std::string base = "preload.xml";
    return _monitorDpi >= kDoubleSizeDpi ? platform::ui::SkinFiles::variantName(base, "@2x") : base;
}

void CTimeWnd::initWindow() { setTitle("BriselLumora"); }

platform::LResult CTimeWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    if (const auto answer = SplashFrameAnswer(id, wParam)) {
        return *answer;
    }
    if (id == platform::WM_CLOSE) {
        post(platform::WM_QUIT);
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

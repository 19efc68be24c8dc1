#include "service/windows/AnimationWindows.h"

#include "service/core/Monitors.h"

namespace {

constexpr const char* kCaptionTitle = "字幕";

}  // namespace

VolumnAnimationWnd::VolumnAnimationWnd() {
    create(0, "VolumnAnimationWnd");
    show(false);
    setTopmost(true);
}

platform::LResult VolumnAnimationWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                    platform::LParam lParam) {
    switch (id) {
        case kMode:
            SetMode(static_cast<int>(wParam));
            return 0;
        case kActive:
            SetActive(wParam != 0);
            return 0;
        case platform::WM_TIMER:
            if (wParam == kFrameTimer) {
                Step();
                return 0;
            }
            break;
        case platform::WM_MOUSEHOVER:
        case platform::WM_MOUSELEAVE:
            return 0;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void VolumnAnimationWnd::ShowFrame(int set, int frame, bool visible) {
    const std::string name =
        std::string(set == 3 ? "volumn_animation_active" : "volumn_animation") + std::to_string(frame);
    if (platform::ui::Control* control = findControl(name)) control->setVisible(visible);
}

void VolumnAnimationWnd::HideAll() {
    for (int frame = 1; frame <= kFrames; ++frame) {
        ShowFrame(2, frame, false);
        ShowFrame(3, frame, false);
    }
    if (platform::ui::Control* stopped = findControl("volumn_animation_stop")) stopped->setVisible(false);
}

void VolumnAnimationWnd::SetMode(int mode) {
    _mode = mode;
    if (mode == 0) {
        show(false);
        HideAll();
        killTimer(kFrameTimer);
        return;
    }
    platform::WindowPlacement caption;
    const platform::WindowHandle captionWindow = platform::Window::findByTitle(kCaptionTitle);
    if (captionWindow != 0 && platform::Window::placementOf(captionWindow, caption) == platform::SendStatus::Ok) {
        const platform::Rect own = rect();
        const float factor = caption.rect.width > 1230 ? 0.04f : 0.01f;
        const int right = caption.rect.x + caption.rect.width;
        setRect({right - static_cast<int>(static_cast<float>(own.width) * factor) - 60, caption.rect.y + 46, own.width,
                 own.height});
    }
    show(true);
    setTopmost(true);
    if (mode == 1 || mode == 2) {
        HideAll();
        setTimer(kFrameTimer, 70);
    }
}

void VolumnAnimationWnd::SetActive(bool active) {
    killTimer(kFrameTimer);
    if (_frame == 1) _frame = kFrames;
    HideAll();
    _mode = active ? 3 : 2;
    setTimer(kFrameTimer, 70);
}

void VolumnAnimationWnd::Step() {
    if (_mode == 1) {
        HideAll();
        if (platform::ui::Control* stopped = findControl("volumn_animation_stop")) stopped->setVisible(true);
    } else if (_mode == 2 || _mode == 3) {
        ShowFrame(_mode, _frame == 1 ? kFrames : _frame - 1, false);
        ShowFrame(_mode, _frame, true);
    }
    _frame = _frame == kFrames ? 1 : _frame + 1;
    bringToTop();
}

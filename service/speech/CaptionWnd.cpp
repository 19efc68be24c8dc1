#include "service/speech/CaptionWnd.h"

#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/display/Pointer.h"
#include "platform/window/MouseEvents.h"
#include "platform/window/PositionChange.h"
#include "service/speech/WindowCentre.h"

namespace {

constexpr int kFrameMargin = 8;
constexpr int kFrameExtra = 20;
// A resize by more than this (maximising, say) is not followed.
constexpr int kFollowLimit = 100;
constexpr int kRelayOffset = 40;

struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

Margins ParseMargins(const std::string& text) {
    Margins m;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &m.left, &m.top, &m.right, &m.bottom) != 4) return Margins{};
    return m;
}

}  // namespace

CaptionWnd::CaptionWnd() {
    create(0, "CaptionWnd");
    show(true);
}

void CaptionWnd::initWindow() {
    CenterOnPrimaryMonitor(*this);
    _exStyle = (_exStyle & ~kExAppWindow) | kExToolWindow;
}

platform::LResult CaptionWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case kShowCaption:
            if (wParam == 1) {
                Attach();
            } else if (wParam == 0) {
                Detach();
            } else if (wParam == 2) {
                ClickRelayWindow();
            }
            return 0;
        case kHideCaption:
            Detach();
            return 0;
        case platform::WM_SIZE:
            Follow();
            return UIWindow::handleMessage(id, wParam, lParam);
        case platform::WM_MOUSEHOVER:
        case platform::WM_MOUSELEAVE:
            return 0;
        case platform::WM_NCHITTEST: {
            // The point comes in screen coordinates; the client area is the window.
            const platform::Rect place = rect();
            return OnNcHitTest(platform::PointParamX(lParam) - place.x, platform::PointParamY(lParam) - place.y);
        }
        default:
            return UIWindow::handleMessage(id, wParam, lParam);
    }
}

void CaptionWnd::Attach() {
    const platform::WindowHandle caption = platform::Window::findByTitle("字幕");
    if (caption == 0) return;
    _captionWindow = caption;
    show(true);
    activate();
    platform::WindowPlacement placement;
    if (platform::Window::placementOf(caption, placement) != platform::SendStatus::Ok) return;
    const platform::Rect& around = placement.rect;
    const platform::Rect frame{around.x - kFrameMargin, around.y - kFrameMargin, around.width + kFrameExtra,
                               around.height + kFrameExtra};
    setPosition({frame, true, true, platform::ZOrderChange::Topmost});
    _attached = true;
    _lastWidth = frame.width;
    _lastHeight = frame.height;
}

void CaptionWnd::Detach() {
    _attached = false;
    show(false);
}

void CaptionWnd::Follow() {
    if (!_attached || _captionWindow == 0) return;
    const platform::Rect frame = rect();
    if (std::abs(frame.width - _lastWidth) > kFollowLimit || std::abs(frame.height - _lastHeight) > kFollowLimit) {
        return;
    }
    _lastWidth = frame.width;
    _lastHeight = frame.height;
    platform::Window::positionWindow(_captionWindow, {{frame.x + kFrameMargin, frame.y + kFrameMargin,
                                                       frame.width - kFrameExtra, frame.height - kFrameExtra},
                                                      true,
                                                      true,
                                                      platform::ZOrderChange::Top});
}

void CaptionWnd::ClickRelayWindow() {
    const platform::WindowHandle relay = platform::Window::findByTitle("字幕中转");
    if (relay == 0) return;
    const auto cursor = platform::QueryPointer();
    if (!cursor) return;
    platform::Window::positionWindow(
        relay,
        {{cursor->x - kRelayOffset, cursor->y - kRelayOffset, 0, 0}, true, false, platform::ZOrderChange::Topmost});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    platform::SendMouseButton(platform::MouseButtonEvent::LeftDown, cursor->x, cursor->y);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    platform::SendMouseButton(platform::MouseButtonEvent::LeftUp, cursor->x, cursor->y);
}

CaptionWnd::HitTest CaptionWnd::OnNcHitTest(int x, int y) const {
    const platform::Rect place = rect();
    const int right = place.width;
    const int bottom = place.height;
    const Margins box = ParseMargins(windowAttribute("sizebox"));
    if (y < box.top) {
        if (x < box.left) return kHitTopLeft;
        if (x > right - box.right) return kHitTopRight;
        return kHitTop;
    }
    if (y > bottom - box.bottom) {
        if (x < box.left) return kHitBottomLeft;
        if (x > right - box.right) return kHitBottomRight;
        return kHitBottom;
    }
    if (x < box.left) return kHitLeft;
    if (x > right - box.right) return kHitRight;
    const Margins caption = ParseMargins(windowAttribute("caption"));
    if (x >= caption.left && x < caption.right && y >= caption.top && y < caption.bottom) return kHitCaption;
    return kHitClient;
}

void CaptionWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& window = state["window"];
    window["attached"] = _attached.load();
    window["exStyle"] = _exStyle.load();
    window["taskbarButton"] = (_exStyle.load() & kExToolWindow) == 0;
}

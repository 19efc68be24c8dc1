#include "service/windows/TimeWnd.h"

#include <json/json.h>

#include "common/log/LogFront.h"
#include "service/floatbar/HotKeyTipUIWnd.h"

CTimeWnd::CTimeWnd(platform::WindowHandle owner, int dpi) : _dpi(dpi) {
    create(owner, "Lumora");
    show(false);
}

CTimeWnd::~CTimeWnd() = default;

void CTimeWnd::initWindow() {
    try {
        _hotKeyTip = std::make_unique<HotKeyTipUIWnd>(_dpi);
    } catch (const std::exception& e) {
        // The countdown goes on without its strip.
        Log::Error("no hot-key tip: ", e.what());
    }
}

void CTimeWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    Json::Value& countdown = state["countdown"];
    countdown["step"] = _step;
    countdown["noRing"] = _noRing.load();
    countdown["recorderStarted"] = _recorderStarted.load();
}

void CTimeWnd::SetArea(int x, int y, int width, int height) {
    _x = x;
    _y = y;
    _width = width;
    _height = height;
}

platform::LResult CTimeWnd::handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
    switch (id) {
        case kStart:
            Start();
            return 0;
        case kEnd:
            if (wParam == 0) End();
            return 0;
        case platform::WM_TIMER:
            if (wParam == kStepTimer) {
                Step();
                return 0;
            }
            if (wParam == kHideTimer) {
                killTimer(kHideTimer);
                show(false);
                return 0;
            }
            break;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void CTimeWnd::Start() {
    _step = -1;
    _noRing = 0;
    if (platform::ui::Control* ring = findControl("ringf")) ring->setVisible(false);
    const platform::Rect own = rect();
    setRect({_x + _width / 2 - 106, _y + _height / 2 - 106, own.width, own.height});
    setTopmost(true);
    show(true);
    setTimer(kStepTimer, 10);
    if (_hotKeyTip) _hotKeyTip->Relayout();
}

void CTimeWnd::Step() {
    ++_step;
    if (_step < 3) {
        setTimer(kStepTimer, 1000);
        if (platform::ui::Control* background = findControl("vlayout_background")) {
            background->setBkImage("file='image\\t_" + std::to_string(_step) + ".png'");
        }
        bringToTop();
        return;
    }
    killTimer(kStepTimer);
    if (_noRing == 0) {
        if (platform::ui::Control* ring = findControl("ringf")) ring->setVisible(true);
    }
}

void CTimeWnd::End() {
    if (platform::ui::Control* background = findControl("vlayout_background")) background->setBkImage("");
    if (platform::ui::Control* ring = findControl("ringf")) ring->setVisible(false);
    killTimer(kStepTimer);
    setTimer(kHideTimer, 10);
    if (_hotKeyTip) _hotKeyTip->post(platform::WM_CLOSE);
}

void CTimeWnd::SetHotKey(int kind, const std::string& text, bool ok) {
    if (_hotKeyTip) _hotKeyTip->SetHotKeyText(kind, text, ok);
}

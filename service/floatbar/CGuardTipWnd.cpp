#include "service/floatbar/CGuardTipWnd.h"

#include <json/json.h>

namespace {

constexpr const char* kStep1 = "点我可以直接开始录制哦~";
constexpr const char* kStep2 = "右击或长按召唤更多操作哦~";
constexpr const char* kGotIt = "知道了";
constexpr const char* kTryIt = "赶快试一试";
constexpr int kShownTicks = 3;

}  // namespace

CGuardTipWnd::CGuardTipWnd(platform::WindowHandle owner) {
    setRole(platform::WindowRole::Tooltip);
    create(owner, "");
}

CGuardTipWnd::~CGuardTipWnd() {
    if (exists()) destroy();
}

void CGuardTipWnd::initWindow() {
    _tipLabel = findControl("tiptext");
    _okButton = findControl("iknow");
    if (_tipLabel == nullptr || _okButton == nullptr) {
        throw platform::ui::LayoutError("the guide tip's layout has no \"tiptext\" or \"iknow\"");
    }
}

void CGuardTipWnd::SetTexts(const std::string& tip, const std::string& button) {
    _tipLabel->setText(tip);
    _okButton->setText(button);
}

void CGuardTipWnd::SetDefaultTip() {
    _guideStep = 1;
    _textMode = false;
    SetTexts(kStep1, kGotIt);
    setTimer(kHideTimer, 1000);
    _tickCount = 0;
}

void CGuardTipWnd::ShowTipText(std::string text) {
    {
        std::lock_guard lock(_textMutex);
        _tipText = std::move(text);
    }
    _textMode = true;
    post(kShowText);
}

platform::LResult CGuardTipWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                              platform::LParam lParam) {
    if (id == platform::WM_TIMER && wParam == kHideTimer) {
        if (++_tickCount >= kShownTicks) {
            show(false);
            killTimer(kHideTimer);
        }
    } else if (id == kShowText) {
        show(true);
        activate();
        std::lock_guard lock(_textMutex);
        SetTexts(_tipText, kTryIt);
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void CGuardTipWnd::onClick(platform::ui::Notification& notification) {
    if (notification.sender->name() != "iknow") return;
    if (_textMode) {
        show(false);
        return;
    }
    ++_guideStep;
    if (_guideStep == 2) {
        SetTexts(kStep2, kTryIt);
        _tickCount = 0;
        killTimer(kHideTimer);
        setTimer(kHideTimer, 1000);
    } else if (_guideStep == 3) {
        show(false);
    }
}

void CGuardTipWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    state["guide"]["step"] = _guideStep;
    state["guide"]["textMode"] = _textMode.load();
}

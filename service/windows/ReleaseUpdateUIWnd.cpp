#include "service/windows/ReleaseUpdateUIWnd.h"

#include <cstdint>

#include "common/log/LogFront.h"

namespace {

constexpr unsigned kInstallTickMs = 500;
constexpr double kInstallMs = 10000;

// The device being upgraded, named for the start ...
const char* DeviceName(int type) {
    switch (type) {
        case 1:
        case 4:
            return "麦克风接收盒";
        case 3:
            return "便携接收器";
        default:
            return "麦克风";
    }
}

// ... and at the end, with the device to upgrade next.
const char* UpgradedDevice(int type) {
    switch (type) {
        case 0:
            return "麦克风";
        case 3:
            return "便携接收器";
        default:
            return "接收盒";
    }
}

const char* NextDevice(int type) { return type == 0 ? "接收盒" : "麦克风"; }

}  // namespace

ReleaseUpdateUIWnd::ReleaseUpdateUIWnd(platform::WindowHandle parent) {
    create(parent, "固件版本升级");
    show(false);
}

void ReleaseUpdateUIWnd::initWindow() {
    ShowControl("btn_close", false);
    setTopmost(true);
}

void ReleaseUpdateUIWnd::ShowUpgradeInfo(const std::string& prefix, const std::string& version, int deviceType) {
    _idle = false;
    {
        std::lock_guard lock(_mutex);
        _version = version;
        _deviceType = deviceType;
    }
    auto text = std::make_unique<std::string>(prefix);
    if (!platform::Window::postPayload(handle(), kShowInfo, text)) _idle = true;
}

void ReleaseUpdateUIWnd::UpdateProgress(int total, int done) {
    auto progress = std::make_unique<Progress>(Progress{total, done});
    platform::Window::postPayload(handle(), kProgress, progress);
}

void ReleaseUpdateUIWnd::DownloadFailed() { post(kFailed); }

void ReleaseUpdateUIWnd::SetInfo(const std::string& prefix) {
    std::string version;
    int type = 0;
    {
        std::lock_guard lock(_mutex);
        version = _version;
        type = _deviceType;
    }
    ShowControl("btn_close", false);
    ShowControl("info3", true);
    SetText("info1", prefix + DeviceName(type) + version + "版本");
    SetProgress(0);
}

void ReleaseUpdateUIWnd::OnProgress(const Progress& progress) {
    ShowControl("btn_close", false);
    if (progress.total <= 0) return;
    const int percent = static_cast<int>(static_cast<std::int64_t>(progress.done) * 100 / progress.total);
    SetProgress(percent);
    if (percent != 100) {
        SetText("info2", "            下载中..." + std::to_string(percent) + "%");
        return;
    }
    SetText("info2", "          下载已完成...100%");
    killTimer(kInstallTimer);
    // The installation starts a second later, as a timer: this thread
    // keeps drawing meanwhile.
    setTimer(kInstallStart, 1000);
}

void ReleaseUpdateUIWnd::OnInstallTimer() {
    _installElapsed += kInstallTickMs;
    const int percent = static_cast<int>(100 * _installElapsed / kInstallMs);
    SetProgress(percent);
    if (percent < 100) {
        SetText("info2", "            升级中..." + std::to_string(percent) + "%");
        return;
    }
    killTimer(kInstallTimer);
    std::string version;
    int type = 0;
    {
        std::lock_guard lock(_mutex);
        version = _version;
        type = _deviceType;
    }
    _idle = true;
    ShowControl("btn_close", true);
    SetText("info1", std::string("   ") + UpgradedDevice(type) + "已升级至" + version + "版本");
    SetText("info2", std::string(type == 3 ? "       请配套完成" : "    请配套完成") + NextDevice(type) + "的同步升级");
    ShowControl("info3", false);
}

void ReleaseUpdateUIWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender != nullptr ? notification.sender->name() : "";
    if (name == "btn_close" || name == "btn_cancel") {
        show(false);
        _idle = true;
    }
}

platform::LResult ReleaseUpdateUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                    platform::LParam lParam) {
    switch (id) {
        case kShowInfo:
            if (const auto* prefix = handedOver<std::string>()) {
                SetInfo(*prefix);
                show(true);
                activate();
            }
            return 0;
        case kProgress:
            if (const auto* progress = handedOver<Progress>()) OnProgress(*progress);
            return 0;
        case kFailed:
            killTimer(kInstallStart);
            _idle = true;
            ShowControl("btn_close", true);
            return 0;
        case platform::WM_TIMER:
            if (wParam == kInstallStart) {
                killTimer(kInstallStart);
                _installElapsed = 0;
                SetInfo("您正在升级");
                setTimer(kInstallTimer, kInstallTickMs);
                return 0;
            }
            if (wParam == kInstallTimer) {
                OnInstallTimer();
                return 0;
            }
            break;
        case platform::WM_CLOSE:
            show(false);
            _idle = true;
            return 0;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void ReleaseUpdateUIWnd::SetText(const char* control, const std::string& text) {
    if (platform::ui::Control* found = findControl(control)) found->setText(text);
}

void ReleaseUpdateUIWnd::SetProgress(int percent) {
    if (platform::ui::Control* progress = findControl("Progress"))
        progress->setAttribute("value", std::to_string(percent));
}

void ReleaseUpdateUIWnd::ShowControl(const char* control, bool visible) {
    if (platform::ui::Control* found = findControl(control)) found->setVisible(visible);
}

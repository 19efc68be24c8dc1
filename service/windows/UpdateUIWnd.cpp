#include "service/windows/UpdateUIWnd.h"

#include <unistd.h>

#include "common/log/LogFront.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/update/UpdateLaunch.h"

void UpdateUIWnd::EndLumoSystem(platform::ProcessId webClient) {
    KillProcessByName("Wardel.exe");
    KillProcessByName("Sendrel.exe");
    if (webClient != 0) KillProcessById(webClient);
    // The client may have been started otherwise.
    KillProcessByName("duzori.exe");
    KillProcessById(::getpid());
}

UpdateUIWnd::UpdateUIWnd(platform::WindowHandle parent, platform::ProcessId webClient, bool enforce, bool hasUpdate,
                         int dpi, EndSystem endSystem)
    : _webClient(webClient), _enforce(enforce), _hasUpdate(hasUpdate), _dpi(dpi), _endSystem(std::move(endSystem)) {
    create(parent, "Lumora自动更新");
}

void UpdateUIWnd::initWindow() {
    platform::ui::Control* info = findControl("info");
    if (info != nullptr) {
        info->setText(_enforce ? "检测到软件有强制更新，是否现在更新？" : "检测到软件有可选更新，是否现在更新？");
    }
    if (!_hasUpdate) {
        if (info != nullptr) info->setText("当前软件版本已是最新版本，无需更新");
        if (platform::ui::Control* title = findControl("title")) title->setText("自动更新");
    }
    setTopmost(true);
}

void UpdateUIWnd::onClick(platform::ui::Notification& notification) {
    const std::string name = notification.sender != nullptr ? notification.sender->name() : "";
    if (name == "btn_close" || name == "btn_cancel") {
        if (_enforce) {
            show(false);
            Log::Info("a compulsory update was declined: the system ends");
            _endSystem(_webClient);
        } else {
            close();
        }
    } else if (name == "btn_ok") {
        if (_hasUpdate) {
            SendUpdateCommandToUpdater();
            show(false);
            _endSystem(_webClient);
        } else {
            close();
        }
    }
}

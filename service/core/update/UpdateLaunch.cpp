#include "service/core/update/UpdateLaunch.h"

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "platform/window/Window.h"
#include "service/core/processes/ProcessHelpers.h"

namespace {

constexpr platform::MessageId kTakeUpdateMode = 0x609;

std::string UpdaterPath(const wchar_t* relative) {
    std::wstring folder;
    return lumo::app::WideToMultiByte(lumo::app::ResolveRelativePath(lumo::app::GetModuleDirW(folder), relative),
                                      lumo::app::CP_ACP);
}

}  // namespace

void StartUpdaterDownload() {
    if (IsProcessRunning(kUpdaterName)) return;
    StartProcess("\"" + UpdaterPath(L"./update/LUMO_REVLO_UPDATE_1.exe") + "\" \"download\"", kShowNormal);
}

void StartSilentUpdater() { RunElevated(UpdaterPath(L"./update/LUMO_REVLOUNUI_UPDATE_1.exe"), kShowNormal, ""); }

void SendUpdateCommandToUpdater() {
    if (!IsProcessRunning(kUpdaterName)) {
        RunElevated(UpdaterPath(L"./update/LUMO_REVLO_UPDATE_1.exe"), kShowNormal, "");
        return;
    }
    const platform::WindowHandle updater = platform::Window::findByTitle(kUpdaterTitle);
    if (updater == 0) {
        Log::Info("lumoRevloHwnd is null !");
        return;
    }
    Log::Info("send update command");
    // The client shows its window on top itself when it takes the mode.
    platform::Window::sendMessage(updater, kTakeUpdateMode, 0, 0, platform::kCrossProcessSendTimeoutMs);
    Log::Info("end update command");
}

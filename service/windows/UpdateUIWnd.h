#pragma once

#include <functional>

#include "platform/Process.h"
#include "platform/ui/UIWindow.h"

// The answer to an update check that the teacher asked for: says whether an
// update exists and whether it is compulsory. "btn_ok" on an update hands
// the installation to the update client and ends the whole system; closing
// a compulsory one ends the system as well; otherwise the window closes.
// Created shown, run modally by its creator.
class UpdateUIWnd : public platform::ui::UIWindow {
public:
    // Ends the guard, the upload tool, the web-page client (by its id, 0
    // none, and by name) and this process.
    using EndSystem = std::function<void(platform::ProcessId webClient)>;
    static void EndLumoSystem(platform::ProcessId webClient);

    UpdateUIWnd(platform::WindowHandle parent, platform::ProcessId webClient, bool enforce, bool hasUpdate,
                int dpi = 96, EndSystem endSystem = EndLumoSystem);

protected:
    std::string windowClassName() const override { return "UpdateUIWnd"; }
    std::string skinFile() const override { return _dpi >= 192 ? "update@2x.xml" : "update.xml"; }
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;

private:
    const platform::ProcessId _webClient;
    const bool _enforce;
    const bool _hasUpdate;
    const int _dpi;
    const EndSystem _endSystem;
};

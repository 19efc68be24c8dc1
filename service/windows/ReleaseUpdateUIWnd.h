#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/ui/UIWindow.h"

// The firmware upgrade's progress: the download percentage, then an
// installation of fixed length (10 s), then the notice to upgrade the
// matching device as well. Made hidden at start-up by the main window.
// Everything that changes its controls runs on its own thread: the other
// threads call the public functions, which post to it.
class ReleaseUpdateUIWnd : public platform::ui::UIWindow {
public:
    static constexpr platform::TimerId kInstallTimer = 1001;
    static constexpr platform::TimerId kInstallStart = 1002;
    static constexpr platform::MessageId kShowInfo = platform::WM_APP + 40;
    static constexpr platform::MessageId kProgress = platform::WM_APP + 41;
    static constexpr platform::MessageId kFailed = platform::WM_APP + 42;

    explicit ReleaseUpdateUIWnd(platform::WindowHandle parent);

    bool IsIdle() const { return _idle; }
    // Busy from now on; the window shows "<prefix><device><version>版本"
    // and comes to the front.
    void ShowUpgradeInfo(const std::string& prefix, const std::string& version, int deviceType);
    // The download's progress in bytes; 100 % starts the installation.
    void UpdateProgress(int total, int done);
    // The package was not started: idle again, with the close button.
    void DownloadFailed();

protected:
    std::string windowClassName() const override { return "ReleaseUpdateUIWnd"; }
    std::string skinFile() const override { return "releaseUpdateWnd.xml"; }
    void initWindow() override;
    void onClick(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    struct Progress {
        int total;
        int done;
    };
    void SetInfo(const std::string& prefix);
    void OnProgress(const Progress& progress);
    void OnInstallTimer();
    void SetText(const char* control, const std::string& text);
    void SetProgress(int percent);
    void ShowControl(const char* control, bool visible);

    std::atomic<bool> _idle{true};
    std::mutex _mutex;  // the version and type of the upgrade
    std::string _version;
    int _deviceType = 0;
    double _installElapsed = 0;
};

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIWindow.h"
#include "update/RunState.h"
#include "update/TaskHolder.h"

// The update window: the product title, a tip label with the current step,
// the progress bar and, at the end, the completion panel. It starts the
// update check once its layout is built, can be dragged, and obeys the
// service's update command. The check, the downloads and the installation
// change its controls from their own threads through Post.
class CMainUIWnd : public platform::ui::UIWindow {
public:
    // The service's update command: show the window and install.
    static constexpr platform::MessageId kUpdateCommand = 0x609;
    static constexpr int kFullBarWidth = 640;

    explicit CMainUIWnd(RunMode mode);
    ~CMainUIWnd() override;

    // The one update window of the process, or null.
    static CMainUIWnd* Instance();
    // Runs `change` on the window's thread, after the changes posted before.
    static void Post(std::function<void(CMainUIWnd&)> change);

    // Whether the window is hidden from its first layout on (the download
    // mode, a non-zero UpdateMode, the silent variant).
    bool StartsHidden() const { return _startsHidden; }

    // On the window's thread.
    void SetTip(const std::string& text);
    // The tip in red; `markup` for the text with the web site's link.
    void SetRedTip(const std::string& text, bool markup);
    void ShowBar();
    void SetBarWidth(int width);
    void StartInstallation(bool fromRecord);
    void ShowCompletion();

protected:
    std::string windowClassName() const override;
    std::string skinFolder() const override { return "Themes"; }
    std::string skinFile() const override { return "MainUI.xml"; }
    void notify(platform::ui::Notification& notification) override;
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    struct Point {
        int x = 0;
        int y = 0;
    };

    void OnWindowInit();
    void OnClick(const std::string& name);
    void OnUpdateCommand();
    // The window's drag by the mouse; `client` is the cursor in the window.
    void OnButtonDown(Point client);
    void OnMouseMove(Point client);
    void OnButtonUp();
    Point ScreenPoint(Point client) const;
    platform::ui::Control* Find(const std::string& name);

    bool _startsHidden = false;
    Point _lastPoint;
    Point _pressPoint;
    bool _dragging = false;
    bool _buttonDown = false;
    TaskHolder _checkHolder;
    std::unique_ptr<TaskHolder> _installHolder;
};

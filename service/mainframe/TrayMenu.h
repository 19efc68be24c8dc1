#pragma once

#include <memory>

#include "platform/ui/MenuWnd.h"

class SessionState;
class Toolbars;

// The tray icon's menu (its right click, tray notice 1025 with 517): the
// menu of the start-up DPI at the pointer, opening up and to the left of
// it, with the items of the logged-in teacher or of nobody; a choice comes
// to the main window as message 1145. A new menu replaces the last.
//
// UI thread.
class TrayMenu {
public:
    TrayMenu(SessionState& session, Toolbars& toolbars);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    void ShowTrayMenu(platform::WindowHandle mainWindow);

private:
    SessionState& _session;
    Toolbars& _toolbars;
    std::unique_ptr<platform::ui::MenuWnd> _trayMenu;
};

#pragma once

#include <atomic>
#include <functional>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"

class ChildWindows;
class SessionState;
class Toolbars;

// The web-page client's commands that change what the service's own
// windows show or do (UDP receive thread): the recording hot keys
// ("hotkeyRegi"), the camera state, the device reminder, the cursor effects
// with the image tool, the toolbar over the slide show, page turning with
// the microphone's volume keys, the tray icon, and the default data folder.
// The hot keys and the tray icon belong to the main window's thread: they
// are changed by messages to the main window.
class WindowCommands {
public:
    // The main window's messages of these commands.
    static constexpr platform::MessageId kRegisterHotKey = 3028;  // wParam 1 start/stop, 0 pause/resume; lParam the key
    static constexpr platform::MessageId kUnregisterHotKey = 3029;  // wParam as 3028
    static constexpr platform::MessageId kTrayIconVisible = 8025;   // wParam 1 show, 0 hide

    struct Hooks {
        // Sends the main window a message and waits for its result.
        std::function<platform::LResult(platform::MessageId, platform::WParam, platform::LParam)> send;
        // Posts the main window a message.
        std::function<void(platform::MessageId, platform::WParam)> post;
    };

    WindowCommands(SessionState& session, Toolbars& toolbars, ChildWindows& childWindows, Hooks hooks);
    WindowCommands(const WindowCommands&) = delete;
    WindowCommands& operator=(const WindowCommands&) = delete;

    bool OnSupportPage(const UDPEventArgs& args);          // "supportPage"
    bool OnTrayVisible(const UDPEventArgs& args);          // "trayvisible"
    bool OnGetDefaultCachePath(const UDPEventArgs& args);  // "getdefaultcachepath"
    bool OnHotkeyRegi(const UDPEventArgs& args);           // "hotkeyRegi"
    bool OnCameStatus(const UDPEventArgs& args);           // "CameStatus"
    bool OnNotQorvane(const UDPEventArgs& args);           // "notQorvane"
    bool OnCursorEffect(const UDPEventArgs& args);         // "cursorEffect"
    bool OnPptTop(const UDPEventArgs& args);               // "pptTop"

private:
    SessionState& _session;
    Toolbars& _toolbars;
    ChildWindows& _childWindows;
    Hooks _hooks;
    // The image tool of "cursorEffect" last started; 0 before the first.
    std::atomic<int> _imageTool{0};
};

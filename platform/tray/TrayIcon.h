#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/window/Messages.h"

namespace platform {

namespace tray {
class TrayPresence;
}

// An icon in the notification area (the tray): it is there or not, with
// its icon resource and tool tip, and the user's mouse on it reaches the
// owning window as the callback message with the mouse message in lParam.
// The model is the truth, listed for tests; the desktop shows it where it
// can (see tray::TrayPresence). create, remove and setTooltip belong to the
// owner's thread.
class TrayIcon {
public:
    struct Shown {
        WindowHandle owner;
        int iconId;
        std::string tooltip;
        MessageId callbackMessage;
    };

    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon; false (and nothing changes) when this one is shown.
    bool create(WindowHandle owner, int iconId, const std::string& tooltip, MessageId callbackMessage);
    void remove();
    bool exists() const;
    void setTooltip(const std::string& tooltip);
    std::string tooltip() const;

    // The user's mouse on the icon (WM_LBUTTONUP, WM_RBUTTONUP ...): posts
    // the callback message to the owner; false when the icon is not shown.
    bool click(MessageId mouseMessage) const;

    // Every icon of this process that is shown, in the order they were added.
    static std::vector<Shown> shown();

private:
    std::unique_ptr<tray::TrayPresence> _presence;
};

}  // namespace platform

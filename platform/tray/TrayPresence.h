#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window/Messages.h"

namespace platform::tray {

// The middle button's messages: only the tray reports them.
inline constexpr MessageId WM_MBUTTONDOWN = 0x0207;
inline constexpr MessageId WM_MBUTTONUP = 0x0208;

// The user's mouse on the icon, as the mouse message a Windows tray would
// report (WM_LBUTTONDOWN, WM_LBUTTONUP ...). Called on the presence's own
// thread.
using TrayClick = std::function<void(MessageId mouseMessage)>;

// A tray icon as the desktop shows it: a StatusNotifierItem on the D-Bus
// session bus, or an icon window docked in an XEmbed system tray. Ends its
// threads and leaves the desktop when destroyed.
class TrayPresence {
public:
    virtual ~TrayPresence() = default;
    virtual void setTooltip(const std::string& tooltip) = 0;

    // The icon on the desktop of this session: a StatusNotifierItem when a
    // watcher runs on the session bus, else an XEmbed icon when an X system
    // tray runs, else null (the icon stays a model). Fails quickly: neither
    // way waits long for an absent peer.
    static std::unique_ptr<TrayPresence> open(int iconId, const std::string& tooltip, TrayClick click);
};

}  // namespace platform::tray

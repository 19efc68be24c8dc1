#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/tray/TrayPresence.h"

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
}  // namespace sdbus

namespace platform::tray {

// The icon as a StatusNotifierItem ("/StatusNotifierItem" under the name
// "org.kde.StatusNotifierItem-PID-N" on the session bus), registered with
// the desktop's org.kde.StatusNotifierWatcher. The host's Activate,
// SecondaryActivate and ContextMenu calls become the left, middle and right
// button's press and release; the menu is the owner's own (ItemIsMenu false).
// A watcher that starts again (the panel restarted) gets the item again.
class StatusNotifierItem : public TrayPresence {
public:
    // Null, with a line in the log, when there is no session bus or no
    // watcher on it, or the watcher refuses the item.
    static std::unique_ptr<StatusNotifierItem> open(int iconId, const std::string& tooltip, TrayClick click);
    ~StatusNotifierItem() override;

    void setTooltip(const std::string& tooltip) override;

private:
    StatusNotifierItem(std::unique_ptr<sdbus::IConnection> connection, std::string busName, int iconId,
                       const std::string& tooltip, TrayClick click);
    void publish();
    void registerWithWatcher();
    void press(MessageId down, MessageId up) const;

    std::unique_ptr<sdbus::IConnection> _connection;
    const std::string _busName;
    const int _iconId;
    const TrayClick _click;
    mutable std::mutex _mutex;
    std::string _tooltip;  // guarded by _mutex
    std::unique_ptr<sdbus::IObject> _object;
    std::unique_ptr<sdbus::IProxy> _watcher;
    std::unique_ptr<sdbus::IProxy> _bus;  // the watcher's comings and goings
};

}  // namespace platform::tray

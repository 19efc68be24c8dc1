#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumo::test {

// A desktop's StatusNotifierWatcher and host, as a test drives it: it owns
// "org.kde.StatusNotifierWatcher" on the session bus that
// DBUS_SESSION_BUS_ADDRESS names, takes RegisterStatusNotifierItem calls, and
// reads and clicks the registered items as a panel would.
class StatusNotifierWatcherStandIn {
public:
    using Pixmap = sdbus::Struct<std::int32_t, std::int32_t, std::vector<std::uint8_t>>;
    using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;

    StatusNotifierWatcherStandIn();
    ~StatusNotifierWatcherStandIn();
    StatusNotifierWatcherStandIn(const StatusNotifierWatcherStandIn&) = delete;
    StatusNotifierWatcherStandIn& operator=(const StatusNotifierWatcherStandIn&) = delete;

    // The services registered so far, in order.
    std::vector<std::string> items() const;
    // Waits for the first registered item; empty when none came in time.
    std::string waitForItem(std::chrono::milliseconds limit);

    sdbus::Variant property(const std::string& item, const std::string& name);
    // Activate, SecondaryActivate or ContextMenu at a point of the screen.
    void call(const std::string& item, const std::string& method, int x, int y);

    // Counts the item's NewTitle and NewToolTip signals from now on.
    void listen(const std::string& item);
    int signals(const std::string& name) const;

private:
    std::unique_ptr<sdbus::IConnection> _connection;
    std::unique_ptr<sdbus::IObject> _watcher;
    mutable std::mutex _mutex;
    std::vector<std::string> _items;      // guarded by _mutex
    std::map<std::string, int> _signals;  // guarded by _mutex
    std::vector<std::unique_ptr<sdbus::IProxy>> _listened;
};

}  // namespace lumo::test

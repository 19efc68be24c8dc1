#include "service/devices/HidDeviceWatcher.h"

#include <libudev.h>
#include <poll.h>

#include <cstdio>
#include <map>

#include "common/log/LogFront.h"

namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

}  // namespace

std::string HidDeviceWatcher::DeviceInterfaceName(const std::string& hidId, const std::string& instance) {
    unsigned bus = 0, vendor = 0, product = 0;
    if (std::sscanf(hidId.c_str(), "%x:%x:%x", &bus, &vendor, &product) != 3) return {};
    char name[160];
    std::snprintf(name, sizeof name, R"(\\?\HID#VID_%04X&PID_%04X#%s#{4d1e55b2-f16f-11cf-88cb-001111000030})",
                  vendor & 0xFFFF, product & 0xFFFF, instance.c_str());
    return name;
}

bool HidDeviceWatcher::Start(Callback callback) {
    if (_thread.HasThreads()) return true;
    _stop.drain();
    _thread.Rearm();
    _thread.Start([this, callback = std::move(callback)] { Run(callback); });
    return true;
}

void HidDeviceWatcher::Stop() {
    if (!_thread.HasThreads()) return;
    _stop.signal();
    _thread.Stop();
}

void HidDeviceWatcher::Run(Callback callback) {
    UdevPtr<udev> context(udev_new());
    UdevPtr<udev_monitor> monitor(context ? udev_monitor_new_from_netlink(context.get(), "udev") : nullptr);
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        Log::Warning("hid device changes cannot be watched (udev)");
        return;
    }
    std::map<std::string, std::string> known;  // device path -> interface name, of the arrived devices
    for (;;) {
        pollfd watched[2] = {{udev_monitor_get_fd(monitor.get()), POLLIN, 0}, {_stop.fd(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) continue;
        if (watched[1].revents) return;
        UdevPtr<udev_device> device(udev_monitor_receive_device(monitor.get()));
        if (!device) continue;
        const char* action = udev_device_get_action(device.get());
        const char* path = udev_device_get_devpath(device.get());
        if (!action || !path) continue;
        const std::string what = action;
        std::string name;
        if (what == "add") {
            // The identity is the parent HID device's; a removed device's
            // parent may be gone already, so it is kept from the arrival.
            udev_device* hid = udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr);
            const char* hidId = hid ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
            const char* instance = hid ? udev_device_get_sysname(hid) : nullptr;
            if (!hidId) continue;
            name = DeviceInterfaceName(hidId, instance ? instance : "");
            known[path] = name;
        } else if (what == "remove") {
            const auto found = known.find(path);
            if (found == known.end()) continue;
            name = found->second;
            known.erase(found);
        }
        if (name.empty()) continue;
        callback(what == "add", name);
    }
}

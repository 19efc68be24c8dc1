#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Waker.h"
#include "platform/WorkerThreads.h"

// Arrivals and removals of HID devices ("hidraw" on udev), each told with
// the device-interface name the service matches receivers by,
// "\\?\HID#VID_040B&PID_2803#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}",
// on the watcher's own thread.
class HidDeviceWatcher {
public:
    // `arrival` true for a device that came, false for one that went.
    using Callback = std::function<void(bool arrival, const std::string& deviceName)>;

    HidDeviceWatcher() = default;
    ~HidDeviceWatcher() { Stop(); }
    HidDeviceWatcher(const HidDeviceWatcher&) = delete;
    HidDeviceWatcher& operator=(const HidDeviceWatcher&) = delete;

    // False, with a log line, when udev cannot be watched (no udev in a
    // container): the receiver is then only found at start-up.
    bool Start(Callback callback);
    void Stop();

    // The device-interface name of a HID device from its HID_ID
    // ("0003:0000040B:00002803") and its instance name; empty when the id
    // does not read.
    static std::string DeviceInterfaceName(const std::string& hidId, const std::string& instance);

private:
    void Run(Callback callback);

    platform::Waker _stop;
    platform::WorkerThreads _thread;
};

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"

class EnvironCheck;
class MicConnectArgs;
class RecorderHost;
class SessionState;
class UsbHidArgs;
class UsbHidDevice;

namespace Poco {
class Timer;
}

// The main window's part for the classroom devices: the USB microphone's
// reports (its state, volume keys, start and pause buttons), arrivals and
// removals of its receiver, the connection changes that the device record
// raises (the removal timer 2001, the absent-microphone reminder), the
// smart pen's directives from the message queue, and the device commands
// of the web-page client ("micpower", "moreDeviceTip", the release
// numbers). The environment check is told the microphone's connection and
// power and the receiver's type and release number. Reports come on the HID reader's thread, connection changes on
// the raiser's, the rest on the UI thread; the state is atomics and one
// mutex for the absent-microphone timer.
class DeviceEvents {
public:
    // What the part asks of the window and the recording control.
    struct Hooks {
        std::function<void(int state, const std::string& from)> switchRecordState;
        std::function<void()> cancelAreaStart;
        std::function<bool()> isStarting;                  // a start is being prepared
        std::function<int()> areaType;                     // 1: a picked area is recorded
        std::function<void(unsigned ms)> setRemovalTimer;  // timer 2001 of the window
        std::function<void()> killRemovalTimer;
        std::function<void()> wakeStartWaiter;  // a receiver came while a start is prepared
        std::function<void()> startBySmartPen;  // the start that waits for the log-in
        // Hands a device change of the watcher's thread to the UI thread,
        // which calls OnDeviceChange.
        std::function<void(unsigned event, const std::string& deviceName)> postDeviceChange;
    };

    // How long a receiver or pen may be gone before the microphone counts
    // as lost: while recording, and otherwise.
    static constexpr unsigned kRemovalWhileRecordingMs = 5000;
    static constexpr unsigned kRemovalIdleMs = 1000;
    static constexpr int kMicAbsentMs = 60000;
    static constexpr int kMicCommandLockMs = 1000;
    // Pen counts above this are taken as this many receivers.
    static constexpr int kMaxPenReceivers = 16;

    DeviceEvents(SessionState& session, RecorderHost& host, UsbHidDevice& hid, EnvironCheck& environCheck, Hooks hooks);
    ~DeviceEvents();
    DeviceEvents(const DeviceEvents&) = delete;
    DeviceEvents& operator=(const DeviceEvents&) = delete;

    // Subscribes to the event hub's USB and connection events, opens the
    // microphone link and starts watching device changes; Stop undoes it.
    void Start();
    void Stop();

    void OnUsbHid(const void* sender, UsbHidArgs& args);
    void OnMicConnect(const void* sender, MicConnectArgs& args);
    // A device arrival (0x8000) or removal (0x8004) of that interface name.
    void OnDeviceChange(unsigned event, const std::string& deviceName);
    // Timer 2001: the receiver or pen stayed away.
    void OnTimerUsbRemove();
    // A "messagePen" body of the message queue (UI thread); JSON errors
    // reach the caller.
    void OnSmartPenMessage(std::string body);

    // "releaseNumber" (60009) {"releaseNumber","hardType","hardClass"} and
    // the device list's receiver entry.
    void ReportHardwareInfo(int releaseNumber, int hardType, int hardClass);
    // "boxType" (600) {"boxType"}.
    void SendBoxType();
    // The device list's receivers from the receivers on USB.
    void RefreshDeviceList();
    // Message 2027: the microphone's and the receiver's release numbers.
    void ReportReleaseNumbers();
    // Message 1247: receivers on USB.
    int CountUsbMicrophones();

    bool OnMicPower(const UDPEventArgs& args);       // "micpower"
    bool OnMoreDeviceTip(const UDPEventArgs& args);  // "moreDeviceTip"

private:
    void OnMicStateReport(const class UsbHidReport& report);
    void OnMicCommand(const class UsbHidReport& report, bool& skipRest);
    void OnMicAbsentTimer();
    void OnMicAbsentTimerTick(Poco::Timer& timer);
    bool IsRecording() const;

    SessionState& _session;
    RecorderHost& _host;
    UsbHidDevice& _hid;
    EnvironCheck& _environCheck;
    const Hooks _hooks;
    std::unique_ptr<class HidDeviceWatcher> _watcher;

    std::atomic<int> _micConnectState{2};  // 2: no report yet
    std::atomic<int> _micPowerState{16};   // 16: no report yet
    std::atomic<int> _micVolumeState{16};
    std::atomic<std::uint32_t> _micHardId{0};
    std::atomic<int> _boxType{-1};
    std::atomic<int> _boxReleaseNumber{-1};
    std::atomic<bool> _lowBatteryArmed{true};
    std::atomic<std::int64_t> _micCommandLockedUntilMs{0};
    std::atomic<std::int64_t> _lastReleaseCheckMs;

    std::mutex _micAbsentMutex;
    std::unique_ptr<Poco::Timer> _micAbsentTimer;  // guarded by _micAbsentMutex
    bool _micPresent = false;                      // guarded by _micAbsentMutex: last seen connected
};

#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// One entry of the device list: a receiver (a microphone receiver box or a
// pen receiver) or a handheld device (a microphone or a smart pen).
struct DeviceEntry {
    int isReceiver = 0;  // 1 a receiver, 0 a handheld device
    int deviceType = 0;  // 1 the microphone family, 3 the smart-pen family
    int present = 1;     // 1 in entries added, 0 in entries that only ask for a removal
    std::string name;    // the device's number as text
};

// The one record of the classroom devices that several parts of the service
// ask: the list of receivers and handheld devices, whether the USB
// microphone and its receiver box, the smart pen and its receiver are
// connected, and the hardware ids of microphone and pen. It tells the
// web-page client how many receivers there are ("boxDeviceInfo"), forwards
// the devices' notices ("micmessage", "micpower", "miclogin", ...) and the
// connection state ("micChange"), all to 127.0.0.1 on WebClientPort. A
// change of the microphone, box or pen connection is raised as the event
// hub's MicConnectArgs on the caller's thread, with no lock held.
class DeviceManager {
public:
    static DeviceManager& GetInstance();

    // Appends the entry unless it is a handheld device whose name and
    // presence a handheld entry already has; then reports the receivers.
    void AddDevice(DeviceEntry entry);
    // Erases the first entry of that kind and type; reports the receivers
    // also when none was found.
    void RemoveDevice(DeviceEntry entry);
    // Appends the entry only to an empty list; reports the receivers.
    void AddDeviceIfNone(DeviceEntry entry);
    // Erase every receiver, or every handheld device, of the type; silent.
    void RemoveReceiversOfType(int deviceType);
    void RemoveHandheldsOfType(int deviceType);
    // "boxDeviceInfo" with the receiver count of the microphone family and
    // then of the pen family, each when above 0; one with 0 for an empty
    // list.
    void NotifyBoxDeviceInfo();
    std::vector<DeviceEntry> GetDevices() const;

    // Kind 0, the microphone's flag.
    void SetMicConnected(bool connected);
    // Kind 1 with the box's flag, unless the pen and its receiver are both connected.
    void SetBoxConnected(bool connected);
    // Kind 1 with the pen's flag, unless the microphone and its box are both connected.
    void SetPenConnected(bool connected);
    void SetPenBoxConnected(bool connected);

    // The USB microphone or the smart pen is connected.
    bool IsMicConnected() const;
    // A microphone receiver box or a pen receiver is connected.
    bool IsBoxConnected() const;
    // The microphone's hardware id when not 0, else the pen's.
    unsigned GetMicHardId() const;
    void SetMicHardId(unsigned id);
    void SetPenHardId(int id);
    // "smartPen" when only the pen is connected, else "mic".
    const char* GetDeviceKindName() const;

    // Forwards a device notice (id 60006, its data a text) of the family
    // `kind` (1 the USB microphone, 3 the smart pen): a microphone notice
    // is dropped while the pen is connected, a pen notice while the
    // microphone and its box are; "miclogin" sends "micChange" first.
    void SendMicMessage(int kind, std::string type, std::string data);
    std::string GetLastMessageData() const;

private:
    DeviceManager() = default;
    void NotifyBoxDeviceInfoLocked() const;
    void SendMicChange() const;

    mutable std::mutex _devicesLock;
    std::vector<DeviceEntry> _devices;  // guarded by _devicesLock

    std::atomic<bool> _micConnected{false};
    std::atomic<bool> _boxConnected{false};
    std::atomic<bool> _penConnected{false};
    std::atomic<bool> _penBoxConnected{false};
    std::atomic<unsigned> _micHardId{0};
    std::atomic<int> _penHardId{0};

    mutable std::mutex _messageLock;
    std::string _lastMessageData;  // guarded by _messageLock
};

#pragma once

#include <atomic>

// The one record of the classroom devices that several parts of the service
// ask: whether the USB microphone and its receiver box, the smart pen and
// its receiver are connected, and the hardware ids of microphone and pen.
// A change of the microphone, box or pen connection is raised as the event
// hub's MicConnectArgs on the caller's thread.
//
// Only the connection state is here so far; the device list and the device
// texts to the web-page client come with the device handling.
class DeviceManager {
public:
    static DeviceManager& GetInstance();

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

private:
    DeviceManager() = default;

    std::atomic<bool> _micConnected{false};
    std::atomic<bool> _boxConnected{false};
    std::atomic<bool> _penConnected{false};
    std::atomic<bool> _penBoxConnected{false};
    std::atomic<unsigned> _micHardId{0};
    std::atomic<int> _penHardId{0};
};

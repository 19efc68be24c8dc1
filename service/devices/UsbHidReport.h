#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One input report of the microphone receiver box, taken apart. Feature 16
// is the microphone's state (hardware id, battery, volume, buttons),
// feature 17 the receiver's own report (its box type). The notices built
// from it go to the web-page client through the device record.
class UsbHidReport {
public:
    UsbHidReport(const std::uint8_t* data, std::size_t length);

    int GetFeatureId() const { return _featureId; }
    bool IsMicStateReport() const { return _featureId == 16; }
    bool IsBoxTypeReport() const { return _featureId == 17; }

    int GetMicHardId() const { return _micHardId; }
    int GetPowerState() const { return _powerState; }
    int GetVolumeState() const { return _volumeState; }
    int GetConnectState() const { return _connectState; }
    // 1 a short press, 2 a long press; 0 while not connected.
    int GetMicCommand() const { return _micCommand; }
    bool IsVolumeAction() const { return _volumeAction; }
    bool IsVolumeUp() const { return _volumeUp; }
    bool IsLogin() const { return _login; }
    bool IsShutdown() const { return _shutdown; }

    std::uint32_t GetBoxId() const { return _boxId; }
    int GetBoxType() const { return _boxType; }

    // {"connectState","featureId","isShowVolumnState","micHardId",
    // "powerState","volumeState"} for a state report, {"featureId"} for
    // any other; compact, members sorted.
    std::string ToJson() const;

    // The device notices of the report (family 1, the USB microphone).
    void SendMicMessage();
    void SendMicLogin();
    void SendMicPower(bool show);
    void SendMicShutdown();

private:
    int _featureId = 0;
    int _micHardId = 0;
    int _powerState = 0;
    int _volumeState = 0;
    int _connectState = 0;
    int _micCommand = 0;
    bool _volumeAction = false;
    bool _volumeUp = false;
    bool _login = false;
    bool _shutdown = false;
    std::uint32_t _boxId = 0;
    int _boxType = 0;
    bool _isShowVolumnState = false;
};

#include "service/devices/UsbHidReport.h"

#include <Poco/JSON/Object.h>

#include <sstream>

#include "common/log/LogFront.h"
#include "service/devices/DeviceManager.h"

namespace {

// Bytes 1 to 4, little-endian; a short report reads as zeros.
std::uint32_t Le32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        if (1 + i < length) value |= std::uint32_t{data[1 + i]} << (8 * i);
    }
    return value;
}

}  // namespace

UsbHidReport::UsbHidReport(const std::uint8_t* data, std::size_t length) {
    if (length == 0) return;
    const auto byte = [&](std::size_t i) -> std::uint8_t { return i < length ? data[i] : 0; };
    _featureId = byte(0);
    if (IsMicStateReport()) {
        _micHardId = static_cast<int>(Le32(data, length));
        _powerState = byte(5) >> 4;
        _volumeState = byte(5) & 0x0F;
        const std::uint8_t flags = byte(6);
        _connectState = flags >> 7;
        _micCommand = _connectState ? (flags >> 5) & 0x03 : 0;
        _volumeAction = flags & 0x10;
        _volumeUp = flags & 0x04;
        _login = flags & 0x02;
        _shutdown = flags & 0x01;
    } else {
        _boxId = Le32(data, length);
        _boxType = byte(6) >> 4;
    }
}

std::string UsbHidReport::ToJson() const {
    Poco::JSON::Object json;
    json.set("featureId", _featureId);
    if (IsMicStateReport()) {
        json.set("powerState", _powerState);
        json.set("volumeState", _volumeState);
        json.set("micHardId", _micHardId);
        json.set("connectState", _connectState);
        json.set("isShowVolumnState", _isShowVolumnState);
    }
    std::ostringstream out;
    json.stringify(out, 0);
    return out.str();
}

void UsbHidReport::SendMicMessage() {
    _isShowVolumnState = false;
    Log::Info("qorv_Velmaro::send micmessage = ", ToJson());
    DeviceManager::GetInstance().SendMicMessage(1, "micmessage", ToJson());
}

void UsbHidReport::SendMicLogin() {
    _isShowVolumnState = false;
    Log::Info("qorv_Velmaro::send miclogin = ", ToJson());
    DeviceManager::GetInstance().SendMicMessage(1, "miclogin", ToJson());
}

void UsbHidReport::SendMicPower(bool show) {
    _isShowVolumnState = show;
    Log::Info("qorv_Velmaro::send micpower = ", ToJson());
    DeviceManager::GetInstance().SendMicMessage(1, "micpower", ToJson());
}

void UsbHidReport::SendMicShutdown() {
    _isShowVolumnState = false;
    DeviceManager::GetInstance().SendMicMessage(1, "micshutdown", ToJson());
}

#include "service/devices/DeviceManager.h"

#include <Poco/JSON/Object.h>

#include <algorithm>
#include <map>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpJsonMessage.h"
#include "common/runtime/UdpTextMessage.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventHub.h"

namespace {

void RaiseMicConnect(DeviceManager* manager, bool connected, int kind) {
    MicConnectArgs args(connected, kind);
    EventHub::Instance()->MicConnectEvent().notify(manager, args);
}

// A datagram to the web-page client; its loss is not reported.
void SendToWebClient(const std::string& text) {
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load() & 0xFFFF)))
            .Send(text);
    } catch (const Poco::Exception&) {
    }
}

void SendBoxDeviceInfo(int receivers) {
    Poco::JSON::Object data;
    data.set("action", "boxDeviceInfo");
    data.set("receiveBoxNum", receivers);
    SendToWebClient(UdpJsonMessage("boxDeviceInfo", 60001, data).ToString());
}

}  // namespace

DeviceManager& DeviceManager::GetInstance() {
    static DeviceManager manager;
    return manager;
}

void DeviceManager::AddDevice(DeviceEntry entry) {
    std::lock_guard<std::mutex> guard(_devicesLock);
    const bool known =
        entry.isReceiver == 0 && std::any_of(_devices.begin(), _devices.end(), [&](const DeviceEntry& d) {
            return d.isReceiver == 0 && d.name == entry.name && d.present == entry.present;
        });
    if (known) return;
    _devices.push_back(std::move(entry));
    NotifyBoxDeviceInfoLocked();
}

void DeviceManager::RemoveDevice(DeviceEntry entry) {
    std::lock_guard<std::mutex> guard(_devicesLock);
    const auto found = std::find_if(_devices.begin(), _devices.end(), [&](const DeviceEntry& d) {
        return d.isReceiver == entry.isReceiver && d.deviceType == entry.deviceType;
    });
    if (found != _devices.end()) _devices.erase(found);
    NotifyBoxDeviceInfoLocked();
}

void DeviceManager::AddDeviceIfNone(DeviceEntry entry) {
    std::lock_guard<std::mutex> guard(_devicesLock);
    if (_devices.empty()) _devices.push_back(std::move(entry));
    NotifyBoxDeviceInfoLocked();
}

void DeviceManager::RemoveReceiversOfType(int deviceType) {
    std::lock_guard<std::mutex> guard(_devicesLock);
    std::erase_if(_devices, [&](const DeviceEntry& d) { return d.isReceiver == 1 && d.deviceType == deviceType; });
}

void DeviceManager::RemoveHandheldsOfType(int deviceType) {
    std::lock_guard<std::mutex> guard(_devicesLock);
    std::erase_if(_devices, [&](const DeviceEntry& d) { return d.isReceiver == 0 && d.deviceType == deviceType; });
}

void DeviceManager::NotifyBoxDeviceInfo() {
    std::lock_guard<std::mutex> guard(_devicesLock);
    NotifyBoxDeviceInfoLocked();
}

void DeviceManager::NotifyBoxDeviceInfoLocked() const {
    if (_devices.empty()) {
        SendBoxDeviceInfo(0);
        return;
    }
    std::map<int, int> receivers;
    for (const DeviceEntry& d : _devices) {
        if (d.isReceiver == 1) ++receivers[d.deviceType];
    }
    for (const int type : {1, 3}) {
        if (receivers[type] > 0) SendBoxDeviceInfo(receivers[type]);
    }
}

std::vector<DeviceEntry> DeviceManager::GetDevices() const {
    std::lock_guard<std::mutex> guard(_devicesLock);
    return _devices;
}

void DeviceManager::SetMicConnected(bool connected) {
    _micConnected = connected;
    RaiseMicConnect(this, connected, 0);
}

void DeviceManager::SetBoxConnected(bool connected) {
    _boxConnected = connected;
    if (!(_penConnected && _penBoxConnected)) {
        RaiseMicConnect(this, connected, 1);
    }
}

void DeviceManager::SetPenConnected(bool connected) {
    _penConnected = connected;
    if (!(_micConnected && _boxConnected)) {
        RaiseMicConnect(this, connected, 1);
    }
}

void DeviceManager::SetPenBoxConnected(bool connected) { _penBoxConnected = connected; }

bool DeviceManager::IsBoxConnected() const { return _boxConnected || _penBoxConnected; }

bool DeviceManager::IsMicConnected() const { return _micConnected || _penConnected; }

unsigned DeviceManager::GetMicHardId() const {
    const unsigned mic = _micHardId;
    return mic != 0 ? mic : static_cast<unsigned>(_penHardId.load());
}

void DeviceManager::SetMicHardId(unsigned id) { _micHardId = id; }

void DeviceManager::SetPenHardId(int id) { _penHardId = id; }

const char* DeviceManager::GetDeviceKindName() const { return _penConnected && !_micConnected ? "smartPen" : "mic"; }

void DeviceManager::SendMicChange() const {
    Poco::JSON::Object data;
    data.set("micC", _micConnected.load());
    data.set("smartMicC", _penConnected.load());
    SendToWebClient(UdpJsonMessage("micChange", 60001, data).ToString());
}

void DeviceManager::SendMicMessage(int kind, std::string type, std::string data) {
    {
        std::lock_guard<std::mutex> guard(_messageLock);
        _lastMessageData = data;
    }
    // A notice of one family is not forwarded while the other family's
    // device is the one in use.
    const auto dropped = [&] {
        if (kind == 1) return _penConnected.load();
        if (kind == 3) return _micConnected && _boxConnected;
        return false;
    };
    if (type == "micmessage") {
        if (dropped()) return;
        if (kind == 1) RaiseMicConnect(this, _micConnected, 0);
    } else if (type == "miclogin") {
        SendMicChange();
        if (data.empty() || dropped()) return;
    } else if (type == "micshutdown") {
        if (dropped()) return;
    }
    Log::Info("qorv_Velmaro::send ", type, "micmessage = ", data);
    SendToWebClient(UdpTextMessage(type, 60006, data).ToString());
}

std::string DeviceManager::GetLastMessageData() const {
    std::lock_guard<std::mutex> guard(_messageLock);
    return _lastMessageData;
}

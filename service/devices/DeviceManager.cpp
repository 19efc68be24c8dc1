#include "service/devices/DeviceManager.h"

#include "service/events/EventHub.h"

namespace {

void RaiseMicConnect(DeviceManager* manager, bool connected, int kind) {
    MicConnectArgs args(connected, kind);
    EventHub::Instance()->MicConnectEvent().notify(manager, args);
}

}  // namespace

DeviceManager& DeviceManager::GetInstance() {
    static DeviceManager manager;
    return manager;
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

#include "service/mainframe/DeviceEvents.h"

#include <Poco/Delegate.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Timer.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "common/runtime/UdpTextMessage.h"
#include "service/core/processes/PeerPorts.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/HidDeviceWatcher.h"
#include "service/devices/UsbHidDevice.h"
#include "service/devices/UsbHidReport.h"
#include "service/events/EventHub.h"
#include "service/mainframe/EnvironCheck.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/UdpJsonResponse.h"

namespace {

constexpr unsigned kArrival = 0x8000;
constexpr unsigned kRemoval = 0x8004;
constexpr std::int64_t kReleaseCheckGapMs = 4000;

void SendText(const std::string& req, int id, const std::string& text) {
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load() & 0xFFFF)))
            .Send(UdpTextMessage(req, id, text).ToString());
    } catch (const Poco::Exception& e) {
        Log::Error(req, " not sent: ", e.displayText());
    }
}

// A recording reminder for the web-page client ("micLowPower", ...).
void SendReminder(const char* remindType) {
    Poco::JSON::Object data;
    data.set("remindType", remindType);
    NotifyPeer(WebClientPort, "strongRemind", 60009, data);
}

std::string Compact(const Poco::JSON::Object& object) {
    std::ostringstream out;
    object.stringify(out, 0);
    return out.str();
}

// The state text of a microphone or pen whose connection changed.
std::string StateText(int connectState, std::uint32_t hardId, bool fromPen) {
    Poco::JSON::Object state;
    state.set("connectState", connectState);
    state.set("featureId", 16);
    if (fromPen) state.set("from", "smartPen");
    state.set("isShowVolumnState", true);
    state.set("micHardId", hardId);
    state.set("powerState", 14);
    state.set("volumeState", 14);
    return Compact(state);
}

std::string TextOf(const Poco::JSON::Object::Ptr& object, const char* key) {
    if (!object || !object->has(key)) return {};
    return object->get(key).convert<std::string>();
}

}  // namespace

DeviceEvents::DeviceEvents(SessionState& session, RecorderHost& host, UsbHidDevice& hid, EnvironCheck& environCheck,
                           Hooks hooks)
    : _session(session),
      _host(host),
      _hid(hid),
      _environCheck(environCheck),
      _hooks(std::move(hooks)),
      _watcher(std::make_unique<HidDeviceWatcher>()),
      _lastReleaseCheckMs(MonotonicMs()) {}

DeviceEvents::~DeviceEvents() { Stop(); }

void DeviceEvents::Start() {
    EventHub::Instance()->UsbHidEvent() += Poco::delegate(this, &DeviceEvents::OnUsbHid);
    EventHub::Instance()->MicConnectEvent() += Poco::delegate(this, &DeviceEvents::OnMicConnect);
    _watcher->Start([this](bool arrival, const std::string& name) {
        _hooks.postDeviceChange(arrival ? kArrival : kRemoval, name);
    });
    _hid.Open();
}

void DeviceEvents::Stop() {
    _watcher->Stop();
    EventHub::Instance()->UsbHidEvent() -= Poco::delegate(this, &DeviceEvents::OnUsbHid);
    EventHub::Instance()->MicConnectEvent() -= Poco::delegate(this, &DeviceEvents::OnMicConnect);
    _hid.Close();
    std::unique_ptr<Poco::Timer> timer;
    {
        std::lock_guard<std::mutex> guard(_micAbsentMutex);
        timer = std::move(_micAbsentTimer);
    }
    if (timer) timer->stop();
}

bool DeviceEvents::IsRecording() const { return _session.IsRecording(); }

void DeviceEvents::OnUsbHid(const void*, UsbHidArgs& args) {
    if (args.GetLength() <= 0) return;
    UsbHidReport report(args.GetData().data(), static_cast<std::size_t>(args.GetLength()));
    if (report.IsMicStateReport()) {
        OnMicStateReport(report);
    } else if (report.IsBoxTypeReport()) {
        const int boxType = report.GetBoxType();
        if (boxType != _boxType) {
            _boxReleaseNumber = _hid.GetStoredReleaseNumber();
            ReportHardwareInfo(_boxReleaseNumber, boxType, 1);
            Log::Info(L"receive boxType:", boxType);
            _boxType = boxType;
            SendBoxType();
            DeviceManager::GetInstance().SetBoxConnected(true);
        } else if (_hid.GetStoredReleaseNumber() != _boxReleaseNumber) {
            _boxReleaseNumber = _hid.GetStoredReleaseNumber();
            ReportHardwareInfo(_boxReleaseNumber, _boxType, 1);
            DeviceManager::GetInstance().SetBoxConnected(true);
        }
    }
}

void DeviceEvents::OnMicStateReport(const UsbHidReport& constReport) {
    UsbHidReport report = constReport;
    DeviceManager& devices = DeviceManager::GetInstance();
    _micHardId = static_cast<std::uint32_t>(report.GetMicHardId());
    devices.SetMicHardId(_micHardId);
    devices.SetMicConnected(report.GetConnectState() != 0);

    if (report.IsVolumeAction()) {
        Log::Info("usb hid mic volume action ", report.IsVolumeUp() ? 1 : 0);
        if (_session.volumeKeysTurnPages != 0) {
            SimulateArrowKey(report.IsVolumeUp() ? 1 : 0);
        } else if (_micVolumeState != 0) {
            const int state = !IsRecording() ? 0 : _host.IsRecorderPaused() ? 1 : 2;
            // Up from 15 or down from 1 stays at the end of the scale: the
            // microphone is never muted by its volume keys.
            const int volume = std::clamp(_micVolumeState + (report.IsVolumeUp() ? 1 : -1), 1, 15);
            _micVolumeState = volume;
            _hid.Write(state, static_cast<std::uint8_t>(volume));
        }
    }
    const std::string hardIdText = std::to_string(_micHardId.load());
    if (report.IsShutdown()) {
        Log::Info(">>>mic shutdown<<<");
        devices.SetMicConnected(false);
        devices.RemoveDevice({0, 1, 0, hardIdText});
        report.SendMicShutdown();
        _hooks.cancelAreaStart();
        return;
    }
    if (report.IsLogin()) {
        Log::Info(">>>mic login<<<");
        devices.SetMicConnected(true);
        devices.AddDevice({0, 1, 1, hardIdText});
        report.SendMicPower(false);
        report.SendMicLogin();
        _hooks.cancelAreaStart();
        return;
    }
    bool skipRest = false;
    if (!_session.listenWriteActive) OnMicCommand(report, skipRest);
    if (skipRest) return;

    // The check counts the microphone's changes of connection during a run.
    _environCheck.SetDeviceState(report.GetConnectState() != 0 ? 1 : -1, 0);
    if (report.GetConnectState() != _micConnectState) {
        Log::Info(">>>mic ConnectState change from<<<", _micConnectState.load(), "to", report.GetConnectState());
        _hooks.cancelAreaStart();
        _micConnectState = report.GetConnectState();
        _micHardId = static_cast<std::uint32_t>(report.GetMicHardId());
        devices.SetMicHardId(_micHardId);
        devices.SetMicConnected(_micConnectState != 0);
        const bool connected = _micConnectState != 0;
        const std::string id = std::to_string(_micHardId.load());
        if (connected) {
            devices.AddDevice({0, 1, 1, id});
        } else {
            devices.RemoveDevice({0, 1, 0, id});
        }
        report.SendMicMessage();
        Log::Info("micConState changed", _micConnectState.load());
        const std::string state = StateText(_micConnectState, _micHardId, false);
        devices.SendMicMessage(1, "micmessage", state);
        devices.SendMicMessage(1, "micpower", state);
    }
    if ((report.GetPowerState() != _micPowerState || report.GetVolumeState() != _micVolumeState) &&
        std::string(devices.GetDeviceKindName()) != "smartPen") {
        _micPowerState = report.GetPowerState();
        report.SendMicPower(report.GetVolumeState() != _micVolumeState);
        _micVolumeState = report.GetVolumeState();
    }
    if (IsRecording() && _lowBatteryArmed && _session.translateType != 1 && _micPowerState < 4) {
        SendReminder("micLowPower");
        _lowBatteryArmed = false;
    }
    _environCheck.SetBatteryLevel(report.GetPowerState());
}

void DeviceEvents::OnMicCommand(const UsbHidReport& report, bool& skipRest) {
    const int command = report.GetMicCommand();
    if (command == 1) {
        if (!IsRecording()) {
            _hooks.switchRecordState(0, "");
            return;
        }
        bool taken = false;
        if (_hooks.areaType() == 1 && ConfirmAreaInPicker(&taken)) {
            if (taken) _hid.Write(2, 0);
            skipRest = true;
            return;
        }
        _hooks.switchRecordState(1, "");
    } else if (command == 2) {
        Log::Info(L"usb hid mic cmd", command, report.ToJson().c_str());
        if (_hooks.isStarting()) {
            skipRest = true;
            return;
        }
        // A long press counts once per second, however long it is held.
        const std::int64_t now = MonotonicMs();
        if (now < _micCommandLockedUntilMs) return;
        _micCommandLockedUntilMs = now + kMicCommandLockMs;
        _hooks.switchRecordState(0, "");
    }
}

void DeviceEvents::OnMicConnect(const void*, MicConnectArgs& args) {
    if (!_session.checkHardware || _session.translateType == 1) return;
    if (args.GetKind() != 0) {
        if (args.IsConnected()) {
            _hooks.killRemovalTimer();
        } else {
            _hooks.setRemovalTimer(IsRecording() ? kRemovalWhileRecordingMs : kRemovalIdleMs);
        }
        return;
    }
    const bool connected = DeviceManager::GetInstance().IsMicConnected();
    std::unique_ptr<Poco::Timer> stopped;
    bool cameBack = false;
    {
        std::lock_guard<std::mutex> guard(_micAbsentMutex);
        if (IsRecording() && !connected) {
            if (!_micAbsentTimer) {
                _micAbsentTimer = std::make_unique<Poco::Timer>(kMicAbsentMs, 0);
                _micAbsentTimer->start(Poco::TimerCallback<DeviceEvents>(*this, &DeviceEvents::OnMicAbsentTimerTick));
            }
        } else if (connected) {
            stopped = std::move(_micAbsentTimer);
            // Each state report raises this; the reminder goes once per return.
            cameBack = !_micPresent;
        }
        _micPresent = connected;
    }
    if (cameBack) SendReminder("micConnect");
}

void DeviceEvents::OnMicAbsentTimerTick(Poco::Timer&) { OnMicAbsentTimer(); }

void DeviceEvents::OnMicAbsentTimer() {
    if (IsRecording() && _session.translateType != 1 && _micConnectState == 0) SendReminder("micDisConnect");
}

void DeviceEvents::OnDeviceChange(unsigned event, const std::string& deviceName) {
    const bool receiver = UsbHidDevice::IsMatchingDevice(5, deviceName, "VID_040B", "PID_2803");
    const bool link = UsbHidDevice::IsMatchingDevice(5, deviceName, "VID_040B", "PID_2804");
    DeviceManager& devices = DeviceManager::GetInstance();
    const bool checkDue = MonotonicMs() - _lastReleaseCheckMs > kReleaseCheckGapMs && !IsRecording();
    if (event == kRemoval && receiver) {
        _hooks.cancelAreaStart();
        Log::Info(L"qorv_Velmaro::usb remove", event);
        _boxReleaseNumber = -1;
        _boxType = -1;
        devices.SetMicConnected(false);
        devices.SendMicMessage(1, "miclogin", "");
        ReportHardwareInfo(-1, _boxType, 1);
        if (_hid.IsOpen()) {
            _boxReleaseNumber = -1;
            ReportHardwareInfo(-1, _boxType, 1);
            _hid.Close();
        }
        RefreshDeviceList();
    } else if (event == kRemoval && link) {
        if (checkDue) ReportHardwareInfo(-1, 0, 0);
    } else if (event == kArrival && receiver) {
        _hooks.cancelAreaStart();
        _micConnectState = 2;
        devices.SetMicConnected(false);
        _micPowerState = 16;
        _micVolumeState = 16;
        Log::Info(L"qorv_Velmaro::usb arrival", event);
        if (!_hid.IsOpen()) _hid.Open();
        RefreshDeviceList();
        if (_hooks.isStarting()) _hooks.wakeStartWaiter();
    } else if (event == kArrival && link) {
        _hooks.cancelAreaStart();
        if (checkDue) {
            ReportHardwareInfo(_hid.GetReleaseNumber(), 0, 0);
            _lastReleaseCheckMs = MonotonicMs();
        }
    }
}

void DeviceEvents::OnTimerUsbRemove() {
    Log::Info("OnTimerUsbRemove");
    _micConnectState = 2;
    DeviceManager& devices = DeviceManager::GetInstance();
    devices.SetMicConnected(false);
    _micPowerState = 16;
    _micVolumeState = 16;
    if (IsRecording()) {
        Poco::JSON::Object data;
        data.set("action", "stoprecorder");
        data.set("stoprecorder", 0);
        NotifyPeer(WebClientPort, "stoprecorder", 60001, data);
    }
    Poco::JSON::Object state;
    state.set("action", "keeplive");
    state.set("connectState", devices.IsMicConnected());
    state.set("micHardId", devices.GetMicHardId());
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(WebClientPort.load() & 0xFFFF)))
            .Send(UdpJsonResponse(200, 123, state).ToString());
    } catch (const Poco::Exception& e) {
        Log::Error("keeplive not sent: ", e.displayText());
    }
    _hooks.killRemovalTimer();
}

void DeviceEvents::ReportHardwareInfo(int releaseNumber, int hardType, int hardClass) {
    SendText("releaseNumber", 60009,
             "{\"releaseNumber\":" + std::to_string(releaseNumber) + ",\"hardType\":" + std::to_string(hardType) +
                 ",\"hardClass\":" + std::to_string(hardClass) + "}");
    _environCheck.SetDeviceState(releaseNumber, hardType);
    DeviceManager& devices = DeviceManager::GetInstance();
    if (hardType == -1) {
        devices.RemoveDevice({1, 1, 0, std::to_string(releaseNumber)});
    } else if (hardType != 0) {
        devices.AddDeviceIfNone({1, 1, 1, std::to_string(releaseNumber)});
    }
}

void DeviceEvents::SendBoxType() { SendText("boxType", 600, "{\"boxType\":" + std::to_string(_boxType.load()) + "}"); }

void DeviceEvents::RefreshDeviceList() {
    DeviceManager& devices = DeviceManager::GetInstance();
    const int receivers = _hid.CountDevices();
    if (receivers < 1) {
        devices.SetBoxConnected(false);
        devices.RemoveHandheldsOfType(1);
        devices.NotifyBoxDeviceInfo();
    } else {
        devices.SetBoxConnected(true);
    }
    devices.RemoveReceiversOfType(1);
    for (int i = 0; i < receivers; ++i) devices.AddDevice({1, 1, 1, std::to_string(_boxReleaseNumber.load())});
}

void DeviceEvents::ReportReleaseNumbers() {
    ReportHardwareInfo(_hid.GetReleaseNumber(), 0, 0);
    ReportHardwareInfo(_boxReleaseNumber, _boxType, 1);
    _lastReleaseCheckMs = MonotonicMs();
}

int DeviceEvents::CountUsbMicrophones() { return _hid.CountDevices(); }

bool DeviceEvents::OnMicPower(const UDPEventArgs& args) {
    const DeviceManager& devices = DeviceManager::GetInstance();
    Poco::JSON::Object state;
    state.set("powerState", _micPowerState.load());
    state.set("volumeState", _micVolumeState.load());
    state.set("micHardId", devices.GetMicHardId());
    state.set("connectState", devices.IsMicConnected());
    try {
        UDPSender(args.GetSender()).Send(UdpTextMessage("micpower", 60007, Compact(state)).ToString());
    } catch (const Poco::Exception& e) {
        Log::Error("micpower not sent: ", e.displayText());
    }
    return true;
}

bool DeviceEvents::OnMoreDeviceTip(const UDPEventArgs&) {
    RefreshDeviceList();
    return true;
}

void DeviceEvents::OnSmartPenMessage(std::string body) {
    Log::Info(body);
    const Poco::JSON::Object::Ptr message = Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
    if (TextOf(message, "from") != "smartPen") return;
    const std::string directive = TextOf(message, "directives");
    Log::Info("smart_pen---", directive);
    const Poco::JSON::Object::Ptr args = message->has("args") ? message->getObject("args") : nullptr;
    const bool loggedIn = !_session.GetUserId().empty();
    DeviceManager& devices = DeviceManager::GetInstance();
    auto handOverArea = [this] {
        bool taken = false;
        if (_hooks.areaType() == 1 && ConfirmAreaInPicker(&taken) && taken) _hid.Write(2, 0);
    };
    if (directive == "startRecord") {
        if (_hooks.isStarting()) {
            handOverArea();
        } else if (loggedIn && IsRecording()) {
            if (_host.IsRecorderPaused()) SendClientCommand("c2nw_recordresume", "smartPen");
        } else {
            _hooks.startBySmartPen();
        }
    } else if (directive == "resumeRecord") {
        if (!loggedIn) {
            _hooks.startBySmartPen();
        } else if (_hooks.isStarting()) {
            handOverArea();
        } else if (IsRecording() && _host.IsRecorderPaused()) {
            SendClientCommand("c2nw_recordresume", "smartPen");
        }
    } else if (directive == "pauseRecord") {
        if (loggedIn && _session.recordRunning && !_host.IsRecorderPaused()) {
            SendClientCommand("c2nw_recordpause", "smartPen");
        }
    } else if (directive == "finishedRecord") {
        SendClientCommand("c2nw_recordstop", "smartPen");
    } else if (directive == "penStatus") {
        const std::string penId = TextOf(args, "penId");
        int penHardId = std::atoi(penId.c_str());
        const int status = std::atoi(TextOf(args, "status").c_str());
        if (status == 1) {
            _micPowerState = 14;
            _micVolumeState = 14;
        }
        // A pen receiver count is a handful at most; a wild number must not
        // fill the device list.
        const int count = std::min(std::atoi(TextOf(args, "number").c_str()), kMaxPenReceivers);
        devices.SetPenHardId(penHardId);
        devices.SetPenBoxConnected(count > 0);
        devices.SetPenConnected(status != 0);
        const std::string state = StateText(status, static_cast<std::uint32_t>(penHardId), true);
        devices.SendMicMessage(3, status == 1 ? "miclogin" : "micshutdown", state);
        devices.SendMicMessage(3, "micmessage", state);
        devices.SendMicMessage(3, "micpower", state);
        devices.RemoveReceiversOfType(3);
        if (status == 1) {
            devices.AddDevice({0, 3, 1, penId});
        } else {
            penHardId = 0;
            devices.RemoveDevice({0, 3, 0, penId});
        }
        devices.SetPenHardId(penHardId);
        for (int i = 0; i < count; ++i) devices.AddDevice({1, 3, 1, penId});
    } else if (directive == "dongleStatus") {
        const int count = std::min(std::atoi(TextOf(args, "number").c_str()), kMaxPenReceivers);
        devices.SetPenBoxConnected(count != 0);
        devices.RemoveReceiversOfType(3);
        for (int i = 0; i < count; ++i) devices.AddDevice({1, 3, 1, ""});
    }
}

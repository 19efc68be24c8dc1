#include "service/mainframe/Heartbeat.h"

#include <algorithm>
#include <optional>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"
#include "platform/TickCount.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/processes/WebUIProcess.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/DeviceQueryWorker.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/UdpJsonResponse.h"
#include "service/messaging/MqConnection.h"
#include "service/messaging/MsgCallback.h"

namespace {

constexpr platform::MessageId kHideCaptionMessage = 2030;
// Silence longer than this is a lost client.
constexpr std::uint32_t kKeepAliveLimitMs = 10000;
constexpr int kPassMs = 100;
// The longest wait of an idle heartbeat: the tick count may be set apart
// from the waiting clock (as tests do), so the loss is looked for again.
constexpr int kIdlePassMs = 5000;

}  // namespace

Heartbeat::Heartbeat(SessionState& session, CompanionLink& companions, MqConnection& mq, Toolbars& toolbars,
                     std::function<void()> everyPass, std::function<void()> firstKeepAlive)
    : _session(session),
      _companions(companions),
      _mq(mq),
      _toolbars(toolbars),
      _everyPass(std::move(everyPass)),
      _firstKeepAlive(std::move(firstKeepAlive)) {}

void Heartbeat::Start() {
    _thread.Start([this] { UIBeatThread(); });
}

void Heartbeat::Stop() {
    {
        std::lock_guard lock(_keepAliveMutex);
        _stopping = true;
    }
    _keepAliveQueued.notify_all();
    _thread.Stop();
}

bool Heartbeat::OnKeepAlive(const UDPEventArgs& args) {
    if (const platform::WindowHandle splash = platform::Window::findByClass("lumo_launcher")) {
        platform::Window::postMessage(splash, platform::WM_CLOSE);
    }
    _session.announceDataFolder = true;
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("uiport")) {
        // A port of 0 names no port: the one known stays.
        if (const int port = data.get("uiport").convert<int>(); port != 0) {
            _companions.TakeWebClientPortFromKeepAlive(port);
        }
    }
    if (data.has("UIProcessID")) {
        const int pid = data.get("UIProcessID").convert<int>();
        WebUIProcess& client = WebUIProcess::Instance();
        if (client.GetProcessId() == 0 && pid != 0) {
            client.SetProcessId(pid);
        }
    }
    std::lock_guard lock(_keepAliveMutex);
    if (_keepAliveQueue.size() >= kKeepAliveQueueLimit) {
        _keepAliveQueue.pop_front();
        if (!_keepAliveOverflow) {
            Log::Warning("keep-alives come faster than they are answered: the oldest are dropped");
        }
        _keepAliveOverflow = true;
    } else if (_keepAliveQueue.empty()) {
        _keepAliveOverflow = false;
    }
    _keepAliveQueue.push_back({1, args.GetId(), args.GetSender()});
    _keepAliveQueued.notify_one();
    return true;
}

void Heartbeat::UIBeatThread() {
    Log::Info("UIBeatThread");
    std::uint32_t lastKeepAlive = platform::TickCount::now();
    std::uint32_t lastRound = lastKeepAlive;
    bool received = false;
    while (!_thread.Stopping()) {
        try {
            std::optional<KeepAliveEntry> request;
            {
                std::lock_guard lock(_keepAliveMutex);
                if (!_keepAliveQueue.empty()) {
                    request = _keepAliveQueue.front();
                    _keepAliveQueue.pop_front();
                }
            }
            if (request) {
                received = true;
                lastKeepAlive = lastRound = platform::TickCount::now();
                AnswerKeepAlive(*request);
            } else if (received && lastRound - lastKeepAlive > kKeepAliveLimitMs) {
                // The count starts again: a client that stays silent is
                // handled again after the next period.
                lastKeepAlive = lastRound = platform::TickCount::now();
                std::lock_guard lock(_session.stateMutex);
                if (!_session.quitting && !_session.recordStarting) {
                    OnWebClientLost();
                }
            }
            if (_everyPass) _everyPass();
        } catch (const std::exception& e) {
            Log::Error("UIBeatThread: ", e.what());
        }
        if (WaitForNextPass(received, lastKeepAlive)) break;
        lastRound = platform::TickCount::now();
    }
}

bool Heartbeat::WaitForNextPass(bool received, std::uint32_t lastKeepAlive) {
    int waitMs = kIdlePassMs;
    if (_session.IsRecording()) {
        waitMs = kPassMs;
    } else if (received) {
        const std::uint32_t silent = platform::TickCount::now() - lastKeepAlive;
        if (silent <= kKeepAliveLimitMs) {
            waitMs = std::min(waitMs, static_cast<int>(kKeepAliveLimitMs - silent) + 1);
        }
    }
    std::unique_lock lock(_keepAliveMutex);
    _keepAliveQueued.wait_for(lock, std::chrono::milliseconds(waitMs),
                              [this] { return _stopping || !_keepAliveQueue.empty(); });
    return _stopping;
}

void Heartbeat::AnswerKeepAlive(const KeepAliveEntry& request) {
    HandOverStartOperation();
    const StartupParams params = _session.GetStartParams();
    const DeviceManager& devices = DeviceManager::GetInstance();
    Poco::JSON::Object data;
    const bool hasCamera = DeviceQueryWorker::GetInstance().HasVideoDevice();
    data.set("hasDevs", hasCamera);
    data.set("action", "keeplive");
    data.set("connectState", devices.IsMicConnected());
    data.set("micHardId", devices.GetMicHardId());
    data.set("from", devices.GetDeviceKindName());
    data.set("isDirectShowRunning", IsPictrelWindowOpen());
    data.set("appId", params.appId);
    data.set("otherClientOperation", params.operation);
    const bool first = _session.awaitingFirstKeepAlive;
    if (first) data.set("mqConnectStatus", _mq.IsLogin());
    UDPSender(request.sender).Send(UdpJsonResponse(200, request.id, data).ToString());
    if (first) {
        // Log-in messages of the queue count from now on; the stored ones
        // are asked for again.
        _session.awaitingFirstKeepAlive = false;
        if (_firstKeepAlive) _firstKeepAlive();
        _mq.GetPersistentTopicMsgs(MsgCallback::kUserInfoTopic);
    }
    _toolbars.SetHasCamera(hasCamera);

    // The wyn product's pending operation: the teacher's next log-in is
    // reported as "openCaption" (and a smart-pen start records the whole
    // screen).
    if (params.appId == "wyn" && !params.operation.empty()) {
        _session.openCaptionAtLogin = true;
        _mq.GetPersistentTopicMsgs(MsgCallback::kUserInfoTopic);
        StartupParams changed = _session.GetStartParams();
        changed.operation.clear();
        _session.SetStartParams(changed);
        if (params.from == "smartPen") _session.fullScreenForced = true;
    }
}

// An operation that another product asked for at start-up goes to the
// client once, with the user it is for.
void Heartbeat::HandOverStartOperation() {
    StartupParams params = _session.GetStartParams();
    if (params.operation.empty() || params.appId == "wyn") return;
    if (!(params.userName.empty() && params.tgt.empty() && params.courseId.empty())) {
        Poco::JSON::Object data;
        data.set("userName", params.userName);
        data.set("tgt", params.tgt);
        data.set("courseId", params.courseId);
        SendLocalMessage(WebClientPort, UdpJsonMessage(params.operation, 60009, data));
    }
    params.userName.clear();
    params.operation.clear();
    _session.SetStartParams(params);
}

// The client has been silent too long: unless its process still runs or
// the service is ending, the service stops what the client had started
// (through its own port, as the client would) and starts the client again.
void Heartbeat::OnWebClientLost() {
    Log::Error(L"qorv_Velmaro::nw lost connection!");
    WebUIProcess& client = WebUIProcess::Instance();
    if (IsProcessIdAlive(client.GetProcessId())) return;
    if (_thread.WaitForStop(200) || _session.quitRequested) return;
    Log::Error(L"cannot find duzori.exe restart");
    const Poco::JSON::Object none;
    const int self = _session.ServicePort();
    SendLocalMessage(self, UdpJsonMessage("stopmsc", 60001, none));
    SendLocalMessage(self, UdpJsonMessage("stoprecorder", 60002, none));
    SendLocalMessage(self, UdpJsonMessage("loginOut", 60003, none));
    // The ball shows the idle state once, then hides as logged out.
    _toolbars.PostDisplayState(true, 1, -1);
    _toolbars.PostDisplayState(false, 0, -1);
    // The caption frame hides with the client's captions.
    if (const platform::WindowHandle caption = platform::Window::findByClass("CaptionWnd")) {
        platform::Window::postMessage(caption, kHideCaptionMessage);
    }
    const StartupParams params = _session.GetStartParams();
    client.SetProcessId(0);
    client.Start(params.isShowWnd, params.electronPath, self);
}

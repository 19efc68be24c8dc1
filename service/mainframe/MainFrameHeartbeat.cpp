// The heartbeat towards the web-page client: answers its keep-alives with
// the state of the devices and the connection, hands it a pending start-up
// operation once, and notices when it has gone silent.
#include <optional>

#include "common/log/LogLine.h"
#include "common/log/WLogLine.h"
#include "common/runtime/UDPSender.h"
#include "platform/TickCount.h"
#include "service/core/PeerPorts.h"
#include "service/core/ProcessHelpers.h"
#include "service/core/StartupValues.h"
#include "service/core/WebUIProcess.h"
#include "service/devices/DeviceManager.h"
#include "service/devices/DeviceQueryWorker.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/mainframe/UdpJsonResponse.h"

namespace {

// Silence longer than this is a lost client.
constexpr std::uint32_t kKeepAliveLimitMs = 10000;
constexpr int kPassMs = 100;

}  // namespace

void MainFrameUIWnd::UIBeatThread() {
    LogLine(LogSink::Instance(), 8).GetStream() << "UIBeatThread" << std::endl;
    std::uint32_t lastKeepAlive = platform::TickCount::now();
    std::uint32_t lastRound = lastKeepAlive;
    bool received = false;
    while (!stopWorkers.isSet()) {
        try {
            std::optional<KeepAliveEntry> request;
            {
                std::lock_guard lock(keepAliveMutex);
                if (!keepAliveQueue.empty()) {
                    request = keepAliveQueue.front();
                    keepAliveQueue.pop_front();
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
                std::lock_guard lock(stateMutex);
                if (!quitting && !recordStarting) {
                    OnWebClientLost();
                }
            }
        } catch (const std::exception& e) {
            LogLine(LogSink::Instance(), 2).GetStream() << "UIBeatThread: " << e.what() << std::endl;
        }
        if (stopWorkers.wait(kPassMs)) break;
        lastRound = platform::TickCount::now();
    }
}

void MainFrameUIWnd::AnswerKeepAlive(const KeepAliveEntry& request) {
    HandOverStartOperation();
    const StartupParams params = GetStartParams();
    const DeviceManager& devices = DeviceManager::GetInstance();
    Poco::JSON::Object data;
    data.set("hasDevs", DeviceQueryWorker::GetInstance().HasVideoDevice());
    data.set("action", "keeplive");
    data.set("connectState", devices.IsMicConnected());
    data.set("micHardId", devices.GetMicHardId());
    data.set("from", devices.GetDeviceKindName());
    data.set("isDirectShowRunning", IsPictrelWindowOpen());
    data.set("appId", params.appId);
    data.set("otherClientOperation", params.operation);
    if (awaitingFirstKeepAlive) {
        // The message-queue link is not made yet, so it is not logged in.
        data.set("mqConnectStatus", false);
    }
    UDPSender(request.sender).Send(UdpJsonResponse(200, request.id, data).ToString());
    awaitingFirstKeepAlive = false;

    if (params.appId == "wyn" && !params.operation.empty()) {
        openCaptionAtLogin = true;
        if (params.from == "smartPen") {
            fullScreenForced = true;
        }
        StartupParams changed = params;
        changed.operation.clear();
        SetStartParams(changed);
    }
}

// An operation that another product asked for at start-up goes to the
// client once, with the user it is for.
void MainFrameUIWnd::HandOverStartOperation() {
    StartupParams params = GetStartParams();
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
    SetStartParams(params);
}

// The client has been silent too long: unless its process still runs or
// the service is ending, the service stops what the client had started
// (through its own port, as the client would) and starts the client again.
void MainFrameUIWnd::OnWebClientLost() {
    WLogLine(LogSink::Instance(), 2).GetStream() << L"qorv_Velmaro::nw lost connection!" << std::endl;
    WebUIProcess& client = WebUIProcess::Instance();
    if (IsProcessIdAlive(client.GetProcessId())) return;
    if (stopWorkers.wait(200) || quitRequested) return;
    WLogLine(LogSink::Instance(), 2).GetStream() << L"cannot find duzori.exe restart" << std::endl;
    const Poco::JSON::Object none;
    SendLocalMessage(ServiceUdpPort, UdpJsonMessage("stopmsc", 60001, none));
    isOpenRename = 0;
    SendLocalMessage(ServiceUdpPort, UdpJsonMessage("stoprecorder", 60002, none));
    SendLocalMessage(ServiceUdpPort, UdpJsonMessage("loginOut", 60003, none));
    const StartupParams params = GetStartParams();
    client.SetProcessId(0);
    client.Start(params.isShowWnd, params.electronPath);
}

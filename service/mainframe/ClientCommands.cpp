#include "service/mainframe/ClientCommands.h"

#include <list>
#include <string>

#include "common/log/LogFront.h"
#include "platform/window/Window.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/mainframe/EnvironCheck.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/SessionState.h"
#include "service/messaging/ToolbarCommandTable.h"
#include "service/windows/TransListUIWnd.h"

namespace {

enum CommandId {
    kOpenMain = 0,
    kOpenCache = 3,
    kExit = 8,
    kLogout = 9,
    kStart = 13,
    kUploadList = 14,
    kStartUpload = 16,
    kPauseUpload = 17,
    kEnvironmentCheck = 18
};

// How long the toolbar's start waits for the end of a recording.
constexpr int kStartIdleWaitMs = 20;

void OpenNewestDataFolder() {
    const std::list<std::string> folders = GetLocalDataList();
    if (folders.empty() || folders.back().empty()) return;
    StartProcess("xdg-open \"" + folders.back() + "\"", kShowNormal);
}

}  // namespace

ClientCommands::ClientCommands(SessionState& session, RecorderHost& host, RecordStart& recordStart,
                               EnvironCheck& environCheck, std::function<void()> removeTrayIcon,
                               std::function<void(int id)> hotKeyPressed)
    : _session(session),
      _host(host),
      _recordStart(recordStart),
      _environCheck(environCheck),
      _removeTrayIcon(std::move(removeTrayIcon)),
      _hotKeys(std::move(hotKeyPressed)) {}

void ClientCommands::OnClientCommand(int id) {
    const ToolbarCommand* command = FindToolbarCommand(id);
    if (command == nullptr) return;
    switch (id) {
        case kStart:
            // No start while a recording runs.
            if (!_session.recordIdle.wait(kStartIdleWaitMs)) return;
            break;
        case kExit: {
            _session.quitRequested = true;
            CloseWindowByTitle("VivarEzeze");
            _removeTrayIcon();
            UnregisterHotKey(1);
            UnregisterHotKey(0);
            CloseWindowByTitle("Lumora图像采集工具");
            Poco::JSON::Object data;
            data.set("processname", "Velmaro.exe");
            NotifyPeer(GuardPort, "quit", 1102, data);
            break;
        }
        case kLogout: {
            UnregisterHotKey(1);
            UnregisterHotKey(0);
            TransListUIWnd& list = TransListUIWnd::GetInstance();
            list.SetUserId(_session.GetUserId());
            if (list.exists()) list.ResetList();
            CloseWindowByTitle(RecorderHost::kWindowTitle);
            CloseWindowByTitle("Lumora图像采集工具");
            break;
        }
        case kUploadList:
            if (TransListUIWnd::GetInstance().exists()) TransListUIWnd::GetInstance().ShowToFront();
            break;
        case kStartUpload:
        case kPauseUpload:
            if (TransListUIWnd::GetInstance().exists()) {
                TransListUIWnd::GetInstance().post(id == kStartUpload ? TransListUIWnd::kResumeAll
                                                                      : TransListUIWnd::kPauseAll);
            }
            break;
        case kOpenCache:
            OpenNewestDataFolder();
            return;
        case kEnvironmentCheck:
            // The service's own window: the client is not told.
            _environCheck.OnToolbarCommand();
            return;
        default:
            break;
    }
    SendClientCommand(command->message);
}

void ClientCommands::Exit() { OnClientCommand(kExit); }

void ClientCommands::OnHotKeyStartStop() {
    if (_session.GetUserId().empty()) return;
    if (_session.IsRecording() && _recordStart.GetAreaType() == 1 && ConfirmAreaInPicker()) return;
    if (_host.IsRecorderRunning()) {
        SendClientCommand("c2nw_recordstop", "keyboard");
    } else {
        Log::Info("hot key start record!");
        SendClientCommand("c2nw_startrecord", "keyboard");
    }
}

void ClientCommands::OnHotKeyPauseResume() {
    if (!_host.IsRecorderRunning()) return;
    SendClientCommand(_host.IsRecorderPaused() ? "c2nw_recordresume" : "c2nw_recordpause", "keyboard");
}

bool ClientCommands::RegisterHotKey(int kind, int virtualKey) {
    return _hotKeys.registerKey(kind == 1 ? kStartStopHotKey : kPauseResumeHotKey,
                                platform::HotKeys::kModControl | platform::HotKeys::kModAlt, virtualKey);
}

void ClientCommands::UnregisterHotKey(int kind) {
    _hotKeys.unregisterKey(kind == 1 ? kStartStopHotKey : kPauseResumeHotKey);
}

void ClientCommands::UnregisterHotKeys() {
    // 2688 and 4688 count as the two keys when they come, so they go too.
    for (const int id : {kStartStopHotKey, 2688, kPauseResumeHotKey, 4688}) _hotKeys.unregisterKey(id);
}

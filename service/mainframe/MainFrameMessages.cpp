// The main window's message handler, on the UI thread.
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <json/json.h>

#include <filesystem>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "platform/window/MessageQueue.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/messaging/MqMessage.h"
#include "service/messaging/ToolbarCommandTable.h"
#include "service/windows/EnvironCheckWnd.h"
#include "service/windows/ReminderWindows.h"
#include "service/windows/RenameUIWnd.h"

using lumo::app::CP_ACP;
using lumo::app::GetModuleDirW;
using lumo::app::ResolveRelativePath;
using lumo::app::WideToMultiByte;

namespace {

// The window's private messages and timers.
constexpr platform::MessageId kTrayNotice = platform::WM_USER + 1;  // 1025
constexpr platform::MessageId kIsLoggedIn = 1225;
constexpr platform::MessageId kMenuItem = 1145;
constexpr platform::MessageId kClientCommand = 1229;
constexpr platform::MessageId kRecorderReport = 5028;
constexpr platform::MessageId kIsRecording = 1325;
constexpr platform::MessageId kShowGuide = 1228;
constexpr platform::MessageId kQuitRequestOfWyn = 3045;
constexpr platform::MessageId kRestartServiceByGuard = 5027;
constexpr platform::TimerId kDataFolderTimer = 1226;

constexpr int kTrayIconResource = 107;

// Creates the folder when missing.
void EnsureFolder(const std::string& path) {
    Poco::File folder(path);
    if (!folder.exists()) folder.createDirectories();
}

}  // namespace

platform::LResult MainFrameUIWnd::handleMessage(platform::MessageId id, platform::WParam wParam,
                                                platform::LParam lParam) {
    switch (id) {
        case platform::WM_DESTROY:
            DoEventBeforeExit();
            platform::MessageQueue::current().postQuit(0);
            break;
        case platform::WM_CLOSE:
            // Closing only hides the window; the service goes on running.
            show(false);
            return 0;
        case platform::WM_QUERYENDSESSION:
            Log::Info("Receive WM_QUERYENDSESSION");
            break;
        case platform::WM_ENDSESSION:
            Log::Info("Receive WM_ENDSESSION");
            return 1;
        case platform::WM_TIMER:
            if (wParam == kDataFolderTimer) {
                if (!session.announceDataFolder) return 0;
                AnnounceDataFolder();
            }
            if (wParam == kUsbRemovalTimer) devices.OnTimerUsbRemove();
            if (wParam == kPictureTimer) slides.OnCaptureTimer();
            break;
        case kInputNotice:
            slides.OnInputNotice(static_cast<int>(wParam));
            break;
        case kQueryPresentation:
            ppt.QueryCurrentNow();
            break;
        case kCapturePicture:
            slides.OnCapturePicture();
            break;
        case kSlideShown:
            slides.OnSlideShown();
            slides.OnInputNotice(static_cast<int>(wParam));
            break;
        case platform::WM_DEVICECHANGE:
            if (const auto* name = handedOver<std::string>()) {
                devices.OnDeviceChange(static_cast<unsigned>(lParam), *name);
            }
            break;
        case kCountUsbMicrophones:
            return devices.CountUsbMicrophones();
        case kReportReleaseNumbers:
            devices.ReportReleaseNumbers();
            break;
        case platform::WM_COPYDATA:
            recordStart.OnCopyData(std::string(reinterpret_cast<const platform::CopyData*>(lParam)->text()));
            break;
        case platform::WM_HOTKEY:
            OnHotKey(wParam);
            break;
        case WindowCommands::kRegisterHotKey:
            return clientCommands.RegisterHotKey(static_cast<int>(wParam), static_cast<int>(lParam)) ? 1 : 0;
        case WindowCommands::kUnregisterHotKey:
            clientCommands.UnregisterHotKey(static_cast<int>(wParam));
            break;
        case kTrayNotice:
            if (lParam == platform::WM_LBUTTONUP) clientCommands.OnClientCommand(0);
            if (lParam == platform::WM_RBUTTONUP) trayMenu.ShowTrayMenu(handle());
            break;
        case kShowGuide:
            guideTip.ShowGuide(static_cast<int>(wParam), static_cast<int>(lParam));
            break;
        case kClientCommand:
            clientCommands.OnClientCommand(static_cast<int>(wParam));
            break;
        case kRecorderReport:
            recording.OnRecorderReport(static_cast<int>(lParam));
            break;
        case SoundCheckUIWnd::kStopWarnings:
            recording.OnSoundCheckAnswer(true);
            break;
        case SoundCheckUIWnd::kGoOn:
            recording.OnSoundCheckAnswer(false);
            break;
        case platform::WM_POWERBROADCAST:
            if (wParam == 4) Log::Info("system PBT_APMSUSPEND");
            if (wParam == 18) Log::Info("system PBT_APMRESUMEAUTOMATIC");
            break;
        case kIsLoggedIn:
            return GetUserId().empty() ? 0 : 1;
        case kMenuItem:
            if (const auto* name = handedOver<std::string>()) {
                OnMenuItem(*name);
            } else {
                Log::Warning("message 1145 without a name dropped");
            }
            break;
        case kIsRecording:
            return IsRecording() ? 1 : 0;
        case RenameUIWnd::kNamed:
            if (const auto* name = handedOver<std::string>()) naming.OnNamed(*name, static_cast<int>(lParam));
            break;
        case TransListUIWnd::kOverallProgress:
            toolbars.PostUploadProgress(wParam, lParam);
            break;
        case kQuitRequestOfWyn:
            OnQuitRequestOfWyn();
            break;
        case kRestartServiceByGuard:
            SendServiceRestartToGuard();
            break;
        case MqMessage::kWindowMessage:
            try {
                const auto* message = reinterpret_cast<const MqMessage*>(wParam);
                mq.OnMqMessage(message->type, message->body);
            } catch (const std::exception& e) {
                Log::Error("MQMessage fail", e.what());
            }
            break;
        case WindowCommands::kTrayIconVisible:
            if (wParam != 0 && trayIcon.exists()) return 0;
            ShowTrayIcon(wParam != 0);
            break;
        case kEndServiceMessage:
            EndOnSignal();
            return 0;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

void MainFrameUIWnd::OnMenuItem(const std::string& name) {
    toolbars.OnMenuItem(name, {[this](int type) { recordStart.SetRemixType(type); },
                               [this](int id) { clientCommands.OnClientCommand(id); }});
}

void MainFrameUIWnd::describe(Json::Value& state) const {
    UIWindow::describe(state);
    state["mainframe"]["remixType"] = recordStart.GetRemixType();
}

// Ctrl+Alt hot keys: 1688 (and 2688) start or stop, 3688 (and 4688) pause
// or resume.
void MainFrameUIWnd::OnHotKey(platform::WParam id) {
    if (id == 1688 || id == 2688) clientCommands.OnHotKeyStartStop();
    if (id == 3688 || id == 4688) clientCommands.OnHotKeyPauseResume();
    Log::Info("WM_HOTKEY");
}

void MainFrameUIWnd::ShowTrayIcon(bool show) {
    if (show) {
        trayIcon.create(handle(), kTrayIconResource, "Lumora", kTrayNotice);
    } else {
        trayIcon.remove();
    }
}

// Tells the web-page client the data folder to offer once it can take it:
// the newest folder of "local.dat" while it exists, else the default data
// root, else the program's "data" folder. The timer stops after one try.
void MainFrameUIWnd::AnnounceDataFolder() {
    if (isVisible()) show(false);
    std::string root;
    try {
        const std::list<std::string> folders = GetLocalDataList();
        if (!folders.empty()) {
            const std::string& newest = folders.back();
            Log::Info("cache path ", newest);
            if (Poco::File(newest).exists()) {
                AnnounceDefaultPath(newest);
            } else {
                GetDefaultDataRoot(&root);
                EnsureFolder(root);
                AnnounceDefaultPath(root);
                SaveLocalDataPath(root);
            }
        } else {
            Log::Info("query max path1--start");
            GetDefaultDataRoot(&root);
            Log::Info("query max path1--end");
            Log::Info("path is ", root);
            Log::Info("path exist?--start");
            EnsureFolder(root);
            Log::Info("path exist?--end");
            AnnounceDefaultPath(root);
            SaveLocalDataPath(root);
        }
    } catch (const Poco::Exception& e) {
        Log::Error("data folder ", root, ": ", e.displayText());
        std::wstring folder;
        root = WideToMultiByte(ResolveRelativePath(GetModuleDirW(folder), L"./data"), CP_ACP);
        AnnounceDefaultPath(root);
        SaveLocalDataPath(root);
    }
    killTimer(kDataFolderTimer);
}

// The end of the session (SIGTERM, SIGINT, SIGHUP): the exit command's
// steps, so the guard hears "quit" and restarts nothing; the shutdown; then
// the guard and the upload tool of this folder end with the service, so
// that no program of ours outlives the session.
void MainFrameUIWnd::EndOnSignal() {
    clientCommands.Exit();
    destroy();
    KillOwnProgramByName("Wardel.exe");
    KillOwnProgramByName("Sendrel.exe");
}

// The wyn client's quit: only for a service that the wyn product started.
void MainFrameUIWnd::OnQuitRequestOfWyn() {
    const std::string product = session.GetStartParams().appId;
    if (product != "wyn") return;
    session.quitRequested = true;
    Poco::JSON::Object data;
    data.set("from", product);
    NotifyPeer(WebClientPort, "appQuit", 60001, data);
    Log::Info("<------------app quit");
    mq.Connection().Logout();
}

// The main window's start-up and shutdown steps, and the threads it owns.
#include <Poco/Delegate.h>

#include <csignal>
#include <filesystem>

#include "common/app/ConfigFile.h"
#include "common/log/LogFront.h"
#include "platform/Registry.h"
#include "service/core/CrashReport.h"
#include "service/core/Monitors.h"
#include "service/core/VirtualMachine.h"
#include "service/core/config/ServiceConfig.h"
#include "service/core/processes/ProcessHelpers.h"
#include "service/core/processes/WebUIProcess.h"
#include "service/devices/PptRegEdit.h"
#include "service/events/EventHub.h"
#include "service/mainframe/MainFrameUIWnd.h"
#include "service/speech/CloudWebsocket.h"
#include "service/speech/Recognizer.h"
#include "service/windows/InfoCollectRunnable.h"

using lumo::app::GetUIConfigInt;

namespace {

constexpr platform::TimerId kDataFolderTimer = 1226;

// A lesson of an earlier run still waits for the upload tool.
bool HasUnsentRecording() {
    try {
        return platform::Registry().text("Software\\lumoCache", "hasrecord").value_or("") == "1";
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void MainFrameUIWnd::InitWindow() {
    const auto monitors = EnumMonitors();
    if (!monitors.empty()) {
        const MonitorRect& first = monitors.front();
        centerIn({first.left, first.top, first.right - first.left, first.bottom - first.top});
    }
    InitApp();
    session.announceDataFolder = false;
    setTimer(kDataFolderTimer, 3000);
    ppt.Start();
    Log::Info("init windows over");
}

void MainFrameUIWnd::InitApp() {
    Log::Info("InitApp id");
    InstallCrashHandler(handle(), true);
    recorderHost.SetOwnerWindow(handle());
    session.checkHardware = lumo::app::GetUIConfigInt("isCheckHadrware") != 0;
    startupThread.Start([this] { StartupThread(); });
    heartbeat.Start();
    toolbars.SetUploadCounts([] {
        UploadCounts counts;
        TransListUIWnd::GetInstance().GetUploadCounts(&counts.running, &counts.paused);
        return counts;
    });
    toolbars.Create(handle(), session.GetStartParams().systemDpi, [this] { return IsRecording(); });
    guideTip.Create(handle());
    environCheck.Create(handle(), session.GetStartParams().systemDpi);
    Log::Info("create children windows begin");
    childWindows.Create(handle(), session.GetStartParams().systemDpi);
    updates.CreateWindows(handle());
    naming.Create(handle(), session.GetStartParams().systemDpi);
    recording.SetNamingHook([this](const std::string& name) { return naming.AskForName(name); });
    recording.SetReminderHooks({[this](int kind) { childWindows.PostRecordRemind(kind); },
                                [this](int kind) { childWindows.PostSoundRemind(kind); },
                                [this] { childWindows.CloseSoundCheck(); }});
    recordStart.SetCountdown(
        {[this](int x, int y, int width, int height) { childWindows.ShowCountdown(x, y, width, height); },
         [this] { childWindows.EndCountdown(); }, [this] { childWindows.SetCountdownRecorderStarted(); },
         [this] { childWindows.SetCountdownNoRing(); }});
    Log::Info("create children windows end");
    mq.Start();
    ServiceRecognizer = &recognizer;
    recognizer.Init(-1);
    SetRunsInVirtualMachine(RunsInVirtualMachine());
    captionCommands.ApplyEngineRange();
    captionCommands.ApplyAudioSink();
    PptRegEdit::Repair();
    recording.SetSlideHooks({[this](bool follow) { ppt.QueueFollow(follow); }, [this] { post(kCapturePicture); }});
    infoCollectThread = std::make_unique<ThreadBase>(new InfoCollectRunnable);
    infoCollectThread->Start();
    EventHub::Instance()->UdpEvent() += Poco::delegate(this, &MainFrameUIWnd::OnUDPEvent);
    EventHub::Instance()->RecognizerResultEvent() +=
        Poco::delegate(&captionCommands, &CaptionCommands::OnRecognizerResult);
    Log::Info("begin connect Mq");
    RunMemberTaskAndWait([this] { mq.Connect(handle()); });
    Log::Info("end connect Mq");
    const DailyCheckTime daily = GetDailyCheckTime();
    cleanup.ScheduleDailyTask(daily.hour, daily.min, daily.sec);
    updates.Start(handle(), session.GetStartParams().systemDpi);
    usage.Start();
    ready = true;
    devices.Start();
    TransListUIWnd::GetInstance().CreateWnd(handle(), session.GetStartParams().systemDpi);
    slides.Start();
}

void MainFrameUIWnd::StartupThread() {
    try {
        Log::Info("init processID");
        // A recorder host left from an earlier run would hold the recorder.
        KillOwnProgramByName("record.exe");
        while (!ready) {
            if (startupThread.WaitForStop(20)) return;
        }
        JoinGuard();
        if (HasUnsentRecording()) {
            StartUploadTool();
        }
        // The crash handler's tests make the service crash once their trigger file appears.
        if (const std::string trigger = session.GetStartParams().testCrashTrigger; !trigger.empty()) {
            while (!std::filesystem::exists(trigger)) {
                if (startupThread.WaitForStop(20)) return;
            }
            std::raise(SIGSEGV);
        }
    } catch (const std::exception& e) {
        Log::Error("start-up thread: ", e.what());
    }
}

void MainFrameUIWnd::StopThreads() {
    ppt.Stop();
    slides.Stop();
    devices.Stop();
    startupThread.Stop();
    infoCollectThread.reset();
    recordStart.Stop();
    recording.Stop();
    companions.Stop();
    heartbeat.Stop();
    mq.Stop();
    fileTasks.Stop();
    cleanup.Stop();
    engineCommands.StopThreads();
    updates.Stop();
    usage.Stop();
}

void MainFrameUIWnd::DoEventBeforeExit() {
    toolbars.Close();
    guideTip.Close();
    childWindows.Close();
    updates.CloseWindows();
    naming.Close();
    TransListUIWnd::GetInstance().DestroyWnd();
    // The heartbeat could start the web-page client again behind the stop.
    StopThreads();
    clientCommands.UnregisterHotKeys();
    environCheck.Destroy();
    // A recording still running ends with its files finished.
    Log::Info("StopMsc start");
    captions.StopMsc(false);
    recording.StopRecord();
    recorderHost.EndHost();
    Log::Info("StopMsc end");
    Log::Info("m_NwReconnizer start");
    WebUIProcess::Instance().Stop();
    Log::Info("m_NwReconnizer end");
    mq.Connection().Logout();
    Log::Info("DoEventBeforeExit end");
}

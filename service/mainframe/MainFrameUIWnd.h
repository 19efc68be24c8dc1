#pragma once

// The hidden main window of the service and the owner of its parts. Its
// message loop is the service's main loop: the entry point creates it with
// the start parameters, creates its window ("Lumora", class "Velmaro") and
// runs it modally until the window is destroyed.
//
// Who owns what, and which thread runs it:
// - the window itself: the message handler, timer 1226 and the tray icon
//   (UI thread); the start-up thread (kills a stale recorder host, joins
//   the guard, starts the upload tool for an unsent lesson); the dispatcher
//   OnUDPEvent (UDP receive thread), one switch whose cases each call one
//   part;
// - SessionState: start parameters, the logged-in user, the flags read
//   across threads (its own mutexes and atomics); log-in and log-out;
// - CompanionLink: the guard link, the port queries (a thread per
//   "joinresponse"), the upload tool's start and the update hand-over;
// - Toolbars: the floating record toolbar (UI thread) and what the other
//   parts and the dispatcher tell it (any thread, posted); "float" and the
//   names of message 1145;
// - MqBusiness: the message-queue connection (made by InitApp on a task
//   of its own), the queue's messages (message 1231, UI thread), the
//   gateway's "record" API ("thirdbusiness", UDP receive thread), the
//   deferred start tasks and the waiter thread of device arrivals;
// - Heartbeat: the keep-alive queue and UIBeatThread, which answers the
//   web-page client and restarts it when it is lost, and runs the
//   DiskGuard of a running recording;
// - CaptionControl: starts and stops the caption recognizer (any thread);
// - CaptionCommands: the caption commands ("startmsc", "stopmsc",
//   "restartmsc", "offLine", "onLine", "translateType", "showCaption"; UDP
//   receive thread) and the recognizer's results (its forwarding thread);
// - RecorderHost: the recorder host program and its commands (any thread,
//   each command bounded by a time-out);
// - RecordStart: "startConditionReady" and the recording's set-up notices
//   (UDP receive thread), the start preparation (a thread per start);
// - EnvironCheck: the environment check window (created and ended by the UI
//   thread, a run on a thread of its own), "encheck" and "transtestresult"
//   (UDP receive thread), the toolbar's command 18 and the devices' state
//   (their threads), all by messages to the window;
// - ClientCommands: toolbar, tray and hot-key commands, and the hot keys
//   themselves (registered by messages 3028 and 3029; UI thread; the
//   presses are read on a thread of their own and posted as WM_HOTKEY);
// - EngineCommands: the engine, network and clock notices ("checkResult",
//   "LocalEngineCon", "EngineType", "setTime", "netStatusOffLine"; UDP
//   receive thread), the clock check (a thread of its own);
// - WindowCommands: "hotkeyRegi", "CameStatus", "notQorvane",
//   "cursorEffect", "pptTop", "supportPage", "trayvisible" and
//   "getdefaultcachepath" (UDP receive thread; the hot keys and the tray
//   icon by messages to the UI thread);
// - TrayMenu: the tray icon's menu (UI thread);
// - GuideTip: the first-use hint, the guide of message 1228 (UI thread) and
//   the web page's "guidTip" (UDP receive thread);
// - RecordingPeer: the outside recording peer (UDP receive thread);
// - Recording: start, pause, resume and stop of a recording, the lesson's
//   record and its hand-over to the upload tool (the recording's thread),
//   the record timer's reminders (its timer thread);
// - DeviceEvents: the USB microphone's reports (HID reader thread), its
//   receiver's arrival and removal (udev watcher, handled on the UI
//   thread), timer 2001, the smart pen's directives (UI thread) and the
//   device commands "micpower", "moreDeviceTip", "releaseVersion";
// - UploadListCommands: the upload tool's task reports and "showuploadlist",
//   posted to the upload list (UDP receive thread); the list's window
//   (TransListUIWnd, one in the process) is made by InitApp and runs on
//   the UI thread;
// - ChildWindows: the focus hand-over to the slide show, the disk-space
//   warning, the recording and sound reminders, the volume animation and
//   the countdown with its hot-key strip (made and closed on the UI thread,
//   posted from any thread);
// - LessonNaming: the naming dialog after a recording and its answer
//   (UI thread; asked from the recording's thread);
// - PptFollowing: following the presentation while recording
//   (PPTEventThread; the slides reported on the slide-show control's
//   thread), the presentation application's registration at start-up;
// - SlidePictures: the lesson's screen pictures on the teacher's keys and
//   clicks (raw input watcher, posted to the UI thread as 1126; timer
//   3025) and "captruescreen", and the near-duplicate filter thread;
// - FileTaskCommands: the pickers, file uploads and the log upload of the
//   web-page client (UDP receive thread; a worker thread per task);
// - UpdateCommands: the start-up and silent update checks (threads of
//   their own), "update" (UDP receive thread), the update event and its
//   prompt (on the check's thread, modal);
// - UsageCollector: the usage events ("qorvCollecter", "encheck"; UDP
//   receive thread) and the collector library (a thread of its own, one
//   event every 2 s);
// - LocalDataCleanup: the daily deletion of old lessons (its timer's
//   thread starts a thread per run);
// - the machine facts report (InfoCollectRunnable, its own thread).
// Every part's threads stop and are joined by StopThreads, which the
// shutdown steps and the destructor run.

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "common/runtime/ThreadBase.h"
#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"
#include "platform/tray/TrayIcon.h"
#include "platform/ui/UIWindow.h"
#include "service/core/paths/LocalDataCleanup.h"
#include "service/core/startup/StartupParams.h"
#include "service/devices/UsbHidDevice.h"
#include "service/mainframe/CaptionCommands.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/ChildWindows.h"
#include "service/mainframe/ClientCommands.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/DeviceEvents.h"
#include "service/mainframe/DiskGuard.h"
#include "service/mainframe/EngineCommands.h"
#include "service/mainframe/EnvironCheck.h"
#include "service/mainframe/FileTaskCommands.h"
#include "service/mainframe/GuideTip.h"
#include "service/mainframe/Heartbeat.h"
#include "service/mainframe/LessonNaming.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MqBusiness.h"
#include "service/mainframe/PptFollowing.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/Recording.h"
#include "service/mainframe/RecordingPeer.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/SlidePictures.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/TrayMenu.h"
#include "service/mainframe/UpdateCommands.h"
#include "service/mainframe/UploadListCommands.h"
#include "service/mainframe/UsageCollector.h"
#include "service/mainframe/WindowCommands.h"
#include "service/speech/RecognizerFactory.h"
#include "service/windows/TransListUIWnd.h"

class UpdateEventArgs;

class MainFrameUIWnd : public platform::ui::UIWindow {
public:
    // Posted by the entry point when the process is told to end (SIGTERM,
    // SIGINT, SIGHUP): the exit command's steps, then the window destroys
    // itself, which runs the shutdown steps.
    static constexpr platform::MessageId kEndServiceMessage = platform::WM_APP + 1;
    // The receiver or pen stayed away (DeviceEvents).
    static constexpr platform::TimerId kUsbRemovalTimer = 2001;
    // The screen pictures: the display's raw input, a picture now, a slide
    // shown, and the delay after the last input.
    static constexpr platform::MessageId kInputNotice = 1126;
    static constexpr platform::MessageId kCapturePicture = 2026;
    static constexpr platform::MessageId kSlideShown = 3026;
    // The presentation's current state is asked for at once.
    static constexpr platform::MessageId kQueryPresentation = 2025;
    static constexpr platform::TimerId kPictureTimer = 3025;
    // The device count of the environment check; the release numbers.
    static constexpr platform::MessageId kCountUsbMicrophones = 1247;
    static constexpr platform::MessageId kReportReleaseNumbers = 2027;

    explicit MainFrameUIWnd(StartupParams params);
    // Stops and joins the window's threads before anything else goes.
    ~MainFrameUIWnd() override;

    StartupParams GetStartParams() const { return session.GetStartParams(); }

    void InitApp();
    // The shutdown steps, on WM_DESTROY.
    void DoEventBeforeExit();
    // Hides or closes the windows around a recording that a command ends.
    void CloseChildWindows();

    // The dispatcher of the local UDP channel.
    void OnUDPEvent(const void* sender, UDPEventArgs& args);

    int JoinGuard() { return companions.JoinGuard(); }
    void StartUploadTool() { companions.StartUploadTool(); }
    int BeginUpdate(const UpdateEventArgs& args) { return updates.BeginUpdate(args); }

    std::string GetUserId() const { return session.GetUserId(); }
    bool IsReady() const { return ready; }
    bool IsRecording() const { return session.IsRecording(); }

protected:
    std::string windowClassName() const override { return "Velmaro"; }
    std::string skinFile() const override { return "MainFrameUI.xml"; }
    void initWindow() override { InitWindow(); }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;
    // The dump adds the audio mix of the next recording ("remixType").
    void describe(Json::Value& state) const override;

private:
    void InitWindow();
    void StartupThread();
    // Ends the threads of the window and its parts and joins them; none
    // starts afterwards. Safe to call twice.
    void StopThreads();

    // Runs the task on a thread of its own and waits for its end; its
    // exception comes through.
    template <class Task>
    void RunMemberTaskAndWait(Task task) {
        std::async(std::launch::async, std::move(task)).get();
    }

    // A start asked for from outside (the gateway, the smart pen): the
    // area picker takes its area while a start is prepared, a paused
    // recording is resumed, else the remote start business runs.
    void RemoteStartRecord();
    // A device's record button: the web-page client is asked to start or
    // stop (state 0), or to pause or resume (state 1).
    void SwitchRecordState(int state, const std::string& from);
    MqBusiness::RecordingHooks RecordingHooks();
    DeviceEvents::Hooks DeviceHooks();
    SlidePictures::Hooks SlideHooks();
    PptFollowing::Hooks PptHooks();

    // Messages of the UI thread.
    void AnnounceDataFolder();
    void OnQuitRequestOfWyn();
    void EndOnSignal();
    void ShowTrayIcon(bool show);
    // Message 1145: a name from the toolbar or a menu.
    void OnMenuItem(const std::string& name);
    void OnHotKey(platform::WParam id);

    // Runs the branch of the command; false when the branch ended early
    // (no end line is logged then).
    bool DispatchCommand(UDPEventArgs& args);
    // "appKill": the service ends at once, without its orderly shutdown.
    [[noreturn]] void OnAppKill();

    SessionState session;
    Toolbars toolbars;
    CompanionLink companions{session};
    UpdateCommands updates{session, toolbars, companions};
    UsageCollector usage;
    MqBusiness mq{session, MqConnection::ConfigPath(), RecordingHooks()};
    Heartbeat heartbeat{session,
                        companions,
                        mq.Connection(),
                        toolbars,
                        [this] { diskGuard.Check(MonotonicMs()); },
                        [this] {
                            devices.SendBoxType();
                            devices.RefreshDeviceList();
                        }};
    platform::TrayIcon trayIcon;
    TrayMenu trayMenu{session, toolbars};
    GuideTip guideTip;
    platform::WorkerThreads startupThread;
    // The process's one recognizer, made here for the parts that take it.
    Recognizer& recognizer{*RecognizerFactory::Create(1)};
    CaptionControl captions{recognizer, session};
    RecorderHost recorderHost{session};
    RecordStart recordStart{session, recorderHost, captions, toolbars};
    EnvironCheck environCheck{usage, session};
    ClientCommands clientCommands{session,
                                  recorderHost,
                                  recordStart,
                                  environCheck,
                                  [this] { trayIcon.remove(); },
                                  [this](int id) { post(platform::WM_HOTKEY, static_cast<platform::WParam>(id)); }};
    RecordingPeer recordingPeer{session};
    LessonNaming naming{recordingPeer, mq, [this](int id) { clientCommands.OnClientCommand(id); }};
    Recording recording{session,       companions,     recorderHost, recordStart,
                        recordingPeer, clientCommands, captions,     toolbars};
    DeviceEvents devices{session, recorderHost, UsbHidDevice::GetInstance(), environCheck, DeviceHooks()};
    UploadListCommands uploadList{session, TransListUIWnd::GetInstance()};
    ChildWindows childWindows;
    DiskGuard diskGuard{{[this] { return session.recordRunning && recorderHost.IsRecorderRunning(); },
                         [this] { return recorderHost.GetStartTick(); },
                         [this] { return recorderHost.GetPausedTicks(); },
                         [this] { clientCommands.OnClientCommand(12); },  // stop
                         [this] { childWindows.PostRecordRemind(5); }}};
    SlidePictures slides{session, recorderHost, recordStart, recording, SlideHooks()};
    PptFollowing ppt{PptHooks()};
    FileTaskCommands fileTasks;
    EngineCommands engineCommands{session, recognizer};
    WindowCommands windowCommands{session,
                                  toolbars,
                                  childWindows,
                                  {[this](platform::MessageId id, platform::WParam wParam, platform::LParam lParam) {
                                       return platform::Window::sendMessage(handle(), id, wParam, lParam,
                                                                            platform::kCrossProcessSendTimeoutMs)
                                           .result;
                                   },
                                   [this](platform::MessageId id, platform::WParam wParam) { post(id, wParam); }}};
    LocalDataCleanup cleanup;
    // The machine facts report, started once by InitApp.
    std::unique_ptr<ThreadBase> infoCollectThread;
    CaptionCommands captionCommands{
        session,
        captions,
        recordStart,
        toolbars,
        {[this] { return recording.GetElapsed(); },
         [this](const std::string& topic) { mq.Connection().GetPersistentTopicMsgs(topic); },
         [this] { childWindows.PostRecordRemind(3); }}};
    std::atomic<bool> ready{false};  // set by InitApp once it is through
};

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
//   web-page client and restarts it when it is lost;
// - CaptionControl: starts and stops the caption recognizer (any thread);
// - RecorderHost: the recorder host program and its commands (any thread,
//   each command bounded by a time-out);
// - RecordStart: "startConditionReady" and the recording's set-up notices
//   (UDP receive thread), the start preparation (a thread per start);
// - ClientCommands: toolbar, tray and hot-key commands (UI thread);
// - TrayMenu: the tray icon's menu (UI thread);
// - GuideTip: the first-use hint, the guide of message 1228 (UI thread) and
//   the web page's "guidTip" (UDP receive thread);
// - RecordingPeer: the outside recording peer (UDP receive thread);
// - Recording: start, pause, resume and stop of a recording, the lesson's
//   record and its hand-over to the upload tool (the recording's thread),
//   the record timer's reminders (its timer thread);
// - FileTaskCommands: the pickers, file uploads and the log upload of the
//   web-page client (UDP receive thread; a worker thread per task).
// Every part's threads stop and are joined by StopThreads, which the
// shutdown steps and the destructor run.

#include <atomic>
#include <future>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/ui/UIWindow.h"
#include "platform/window/TrayIcon.h"
#include "service/core/startup/StartupParams.h"
#include "service/mainframe/CaptionControl.h"
#include "service/mainframe/ClientCommands.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/FileTaskCommands.h"
#include "service/mainframe/GuideTip.h"
#include "service/mainframe/Heartbeat.h"
#include "service/mainframe/MqBusiness.h"
#include "service/mainframe/RecordStart.h"
#include "service/mainframe/RecorderHost.h"
#include "service/mainframe/Recording.h"
#include "service/mainframe/RecordingPeer.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/Toolbars.h"
#include "service/mainframe/TrayMenu.h"
#include "service/mainframe/WorkerThreads.h"
#include "service/speech/StandInRecognizer.h"

class UpdateEventArgs;

class MainFrameUIWnd : public platform::ui::UIWindow {
public:
    // Posted by the entry point when the process is told to end (SIGTERM,
    // SIGINT): the window destroys itself, which runs the shutdown steps.
    static constexpr platform::MessageId kEndServiceMessage = platform::WM_APP + 1;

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
    int BeginUpdate(const UpdateEventArgs& args) {
        return companions.BeginUpdate(args, [this] { toolbars.PostDisplayState(false, 1, -1); });
    }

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

    // What the message-queue part asks of the recording control, until
    // that control is here: no recording can run, so a remote start only
    // prepares the remote start business, a device's record switch is
    // logged, and no lesson waits for its name.
    void RemoteStartRecord();
    void SwitchRecordState(int state, const std::string& from);
    MqBusiness::RecordingHooks RecordingHooks();

    // Messages of the UI thread.
    void AnnounceDataFolder();
    void OnQuitRequestOfWyn();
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
    MqBusiness mq{session, MqConnection::ConfigPath(), RecordingHooks()};
    Heartbeat heartbeat{session, companions, mq.Connection(), toolbars};
    platform::TrayIcon trayIcon;
    TrayMenu trayMenu{session, toolbars};
    GuideTip guideTip;
    WorkerThreads startupThread;
    StandInRecognizer recognizer;
    CaptionControl captions{recognizer, session};
    RecorderHost recorderHost{session};
    RecordStart recordStart{session, recorderHost, captions, toolbars};
    ClientCommands clientCommands{session, recorderHost, recordStart, [this] { trayIcon.remove(); }};
    RecordingPeer recordingPeer{session};
    Recording recording{session,       companions,     recorderHost, recordStart,
                        recordingPeer, clientCommands, captions,     toolbars};
    FileTaskCommands fileTasks;
    std::atomic<bool> ready{false};  // set by InitApp once it is through
};

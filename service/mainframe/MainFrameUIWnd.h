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
// - Heartbeat: the keep-alive queue and UIBeatThread, which answers the
//   web-page client and restarts it when it is lost.
// Every part's threads stop and are joined by StopThreads, which the
// shutdown steps and the destructor run.

#include <atomic>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/ui/UIWindow.h"
#include "platform/window/TrayIcon.h"
#include "service/core/startup/StartupParams.h"
#include "service/mainframe/CompanionLink.h"
#include "service/mainframe/Heartbeat.h"
#include "service/mainframe/SessionState.h"
#include "service/mainframe/WorkerThreads.h"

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
    int BeginUpdate(const UpdateEventArgs& args) { return companions.BeginUpdate(args); }

    std::string GetUserId() const { return session.GetUserId(); }
    bool IsReady() const { return ready; }
    bool IsRecording() const { return session.IsRecording(); }

protected:
    std::string windowClassName() const override { return "Velmaro"; }
    std::string skinFile() const override { return "MainFrameUI.xml"; }
    void initWindow() override { InitWindow(); }
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override;

private:
    void InitWindow();
    void StartupThread();
    // Ends the threads of the window and its parts and joins them; none
    // starts afterwards. Safe to call twice.
    void StopThreads();

    // Messages of the UI thread.
    void AnnounceDataFolder();
    void OnQuitRequestOfWyn();
    void ShowTrayIcon(bool show);

    // Runs the branch of the command; false when the branch ended early
    // (no end line is logged then).
    bool DispatchCommand(UDPEventArgs& args);
    // "appKill": the service ends at once, without its orderly shutdown.
    [[noreturn]] void OnAppKill();

    SessionState session;
    CompanionLink companions{session};
    Heartbeat heartbeat{session, companions};
    platform::TrayIcon trayIcon;
    WorkerThreads startupThread;
    std::atomic<bool> ready{false};  // set by InitApp once it is through
};

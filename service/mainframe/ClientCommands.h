#pragma once

#include <functional>

#include "platform/display/HotKeys.h"

class EnvironCheck;
class RecorderHost;
class RecordStart;
class SessionState;

// The commands of the floating toolbar, the tray and the recording hot
// keys. The service acts where a command concerns its own windows and
// passes it on to the web-page client as "clientcmd" {"cmdtype": the
// message name of the toolbar command table}; the client answers with the
// matching request ("startrecorder", "pause", ...).
//
// Runs on the caller's thread: the main window's (messages 1229, 1025,
// 5028, hot keys) or the recording's. The hot keys are Ctrl+Alt and a key,
// held for the whole display; a press reaches the main window as WM_HOTKEY
// with the key's id (1688 start/stop, 3688 pause/resume).
class ClientCommands {
public:
    static constexpr int kStartStopHotKey = 1688;
    static constexpr int kPauseResumeHotKey = 3688;

    // `removeTrayIcon` is the main window's part of the exit command;
    // `hotKeyPressed` hands a hot key's id to the main window.
    ClientCommands(SessionState& session, RecorderHost& host, RecordStart& recordStart, EnvironCheck& environCheck,
                   std::function<void()> removeTrayIcon, std::function<void(int id)> hotKeyPressed);
    ClientCommands(const ClientCommands&) = delete;
    ClientCommands& operator=(const ClientCommands&) = delete;

    // A command id of the toolbar command table; other ids do nothing.
    void OnClientCommand(int id);
    // The exit command's steps (the guard is told "quit", the client "c2nw_exit").
    void Exit();
    // The start/stop and the pause/resume hot keys.
    void OnHotKeyStartStop();
    void OnHotKeyPauseResume();

    // Message 3028: Ctrl+Alt+`virtualKey` becomes the start/stop key (kind
    // 1) or the pause/resume key (any other kind); false when refused.
    bool RegisterHotKey(int kind, int virtualKey);
    // Message 3029: the start/stop key (kind 1) or the pause/resume key is
    // given up.
    void UnregisterHotKey(int kind);
    // Every hot key is given up (the shutdown).
    void UnregisterHotKeys();

private:
    SessionState& _session;
    RecorderHost& _host;
    RecordStart& _recordStart;
    EnvironCheck& _environCheck;
    std::function<void()> _removeTrayIcon;
    platform::HotKeys _hotKeys;
};

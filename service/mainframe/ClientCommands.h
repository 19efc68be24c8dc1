#pragma once

#include <functional>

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
// 5028, hot keys) or the recording's.
class ClientCommands {
public:
    // `removeTrayIcon` is the main window's part of the exit command.
    ClientCommands(SessionState& session, RecorderHost& host, RecordStart& recordStart, EnvironCheck& environCheck,
                   std::function<void()> removeTrayIcon);
    ClientCommands(const ClientCommands&) = delete;
    ClientCommands& operator=(const ClientCommands&) = delete;

    // A command id of the toolbar command table; other ids do nothing.
    void OnClientCommand(int id);
    // The start/stop and the pause/resume hot keys.
    void OnHotKeyStartStop();
    void OnHotKeyPauseResume();

private:
    SessionState& _session;
    RecorderHost& _host;
    RecordStart& _recordStart;
    EnvironCheck& _environCheck;
    std::function<void()> _removeTrayIcon;
};

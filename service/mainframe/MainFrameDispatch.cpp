// The dispatcher of the local UDP channel: every request raised by the UDP
// receive loop comes here, on the receive thread, one at a time.
#include "service/log/ServiceLog.h"
#include "service/mainframe/MainFrameUIWnd.h"

namespace {

// Commands frequent enough to stay out of the log.
bool IsQuiet(int command) { return command == 5 || command == 23 || command == 57; }

}  // namespace

void MainFrameUIWnd::OnUDPEvent(const void* sender, UDPEventArgs& args) {
    (void)sender;
    const int command = args.GetCommand();
    if (!IsQuiet(command)) {
        ServiceLog::Debug("接收命令:", command);
    }
    if (!DispatchCommand(args)) {
        return;
    }
    if (!IsQuiet(command)) {
        ServiceLog::Debug("接收命令:", command, "处理结束");
    }
}

bool MainFrameUIWnd::DispatchCommand(UDPEventArgs& args) {
    // One case per command number of the action table that has a branch,
    // each one call into the part that owns the command; a branch that
    // ends early returns false. Numbers without a branch, and 999 for a
    // word that is not in the table, only leave the two lines of the frame.
    switch (args.GetCommand()) {
        case 5:  // keeplive
            return heartbeat.OnKeepAlive(args);
        case 10:  // float
            return toolbars.OnFloat(args);
        case 14:  // recharge
            return session.OnUserLogin(args, [this](const std::string& userId, const std::string& userName) {
                toolbars.ShowUser(userId, userName);
            });
        case 17:  // loginOut
            return session.OnLoginOut([this] { toolbars.SetUserId(""); }, [this] { CloseChildWindows(); });
        case 49:  // joinresponse
            return companions.OnJoinResponse(args);
        case 51:  // queryportresponse
            return companions.OnQueryPortResponse(args);
        case 52:  // portchange
            return companions.OnPortChange(args);
        case 53:  // zhuanxiePort
            return companions.OnTranscribePort(args);
        case 61:  // appKill
            OnAppKill();
        default:
            return true;
    }
}

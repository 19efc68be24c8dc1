// The dispatcher of the local UDP channel: every request raised by the UDP
// receive loop comes here, on the receive thread, one at a time.
#include "common/log/LogLine.h"
#include "platform/window/Window.h"
#include "service/core/PeerPorts.h"
#include "service/core/WebUIProcess.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/MainFrameUIWnd.h"

namespace {

// Commands frequent enough to stay out of the log.
bool IsQuiet(int command) { return command == 5 || command == 23 || command == 57; }

}  // namespace

void MainFrameUIWnd::OnUDPEvent(const void* sender, UDPEventArgs& args) {
    (void)sender;
    const int command = args.GetCommand();
    if (!IsQuiet(command)) {
        LogLine(LogSink::Instance(), 32).GetStream() << "接收命令:" << command << std::endl;
    }
    if (!DispatchCommand(args)) {
        return;
    }
    if (!IsQuiet(command)) {
        LogLine(LogSink::Instance(), 32).GetStream() << "接收命令:" << command << "处理结束" << std::endl;
    }
}

bool MainFrameUIWnd::DispatchCommand(UDPEventArgs& args) {
    // One case per command number that has a branch; a branch that ends
    // early returns false. Numbers without a branch, and 999 for a word
    // that is not in the table, only leave the two lines of the frame.
    switch (args.GetCommand()) {
        case 5:  // keeplive
            OnKeepAlive(args);
            return true;
        case 14:  // recharge
            OnUserLogin(args);
            return true;
        case 17:  // loginOut
            OnLoginOut();
            return true;
        case 49:  // joinresponse
            return OnJoinResponse(args);
        case 50:  // guardheart
            OnGuardHeart();
            return true;
        case 51:  // queryportresponse
            return OnQueryPortResponse(args);
        case 52:  // portchange
            return OnPortChange(args);
        case 53:  // zhuanxiePort
            OnTranscribePort(args);
            return true;
        case 61:  // appKill
            OnAppKill();
        default:
            return true;
    }
}

// The web-page client's heartbeat: it closes the start-up splash, tells
// its port and process id, and is answered by the heartbeat thread.
void MainFrameUIWnd::OnKeepAlive(const UDPEventArgs& args) {
    if (const platform::WindowHandle splash = platform::Window::findByClass("lumo_launcher")) {
        platform::Window::postMessage(splash, platform::WM_CLOSE);
    }
    announceDataFolder = true;
    const Poco::JSON::Object data = ParseCommandData(args.GetData());
    if (data.has("uiport")) {
        // A port of 0 names no port: the one known stays.
        if (const int port = data.get("uiport").convert<int>(); port != 0) {
            uiPortFromKeepAlive = true;
            WebClientPort = port;
        }
    }
    if (data.has("UIProcessID")) {
        const int pid = data.get("UIProcessID").convert<int>();
        WebUIProcess& client = WebUIProcess::Instance();
        if (client.GetProcessId() == 0 && pid != 0) {
            client.SetProcessId(pid);
        }
    }
    std::lock_guard lock(keepAliveMutex);
    if (keepAliveQueue.size() >= kKeepAliveQueueLimit) {
        keepAliveQueue.pop_front();
        if (!keepAliveOverflow) {
            LogLine(LogSink::Instance(), 4).GetStream()
                << "keep-alives come faster than they are answered: the oldest are dropped" << std::endl;
        }
        keepAliveOverflow = true;
    } else if (keepAliveQueue.empty()) {
        keepAliveOverflow = false;
    }
    keepAliveQueue.push_back({1, args.GetId(), args.GetSender()});
}

// The dispatcher of the local UDP channel: every request raised by the UDP
// receive loop comes here, on the receive thread, one at a time.
#include "common/log/LogLine.h"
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
    switch (args.GetCommand()) {
        // One case per command number that has a branch; a branch that ends
        // early returns false. Numbers without a branch, and 999 for a word
        // that is not in the table, only leave the two lines of the frame.
        default:
            return true;
    }
}

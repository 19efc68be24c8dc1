// The main window's message handler, on the UI thread.
#include "platform/window/MessageQueue.h"
#include "service/mainframe/MainFrameUIWnd.h"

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
        case kEndServiceMessage:
            destroy();
            return 0;
        default:
            break;
    }
    return UIWindow::handleMessage(id, wParam, lParam);
}

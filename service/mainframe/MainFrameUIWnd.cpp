#include "service/mainframe/MainFrameUIWnd.h"

#include <Poco/Delegate.h>

#include <cstdlib>

#include "platform/window/Window.h"
#include "service/events/EventHub.h"
#include "service/mainframe/LocalDataFolder.h"
#include "service/mainframe/MainFrameHelpers.h"

MainFrameUIWnd::MainFrameUIWnd(StartupParams params) : session(std::move(params)) { ChooseLocalDataFolder(); }

MainFrameUIWnd::~MainFrameUIWnd() {
    EventHub::Instance()->UdpEvent() -= Poco::delegate(this, &MainFrameUIWnd::OnUDPEvent);
    StopThreads();
}

void MainFrameUIWnd::CloseChildWindows() {
    CloseWindowByTitle("Lumora图像采集工具");
    CloseWindowByTitle("Scrivo");
}

// Only the recorder host's window is asked to close.
void MainFrameUIWnd::OnAppKill() {
    session.quitRequested = true;
    CloseWindowByTitle("Scrivo");
    trayIcon.remove();
    std::_Exit(0);
}

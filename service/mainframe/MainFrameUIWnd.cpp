#include "service/mainframe/MainFrameUIWnd.h"

#include <Poco/Delegate.h>

#include <cstdlib>

#include "platform/window/Window.h"
#include "service/events/EventHub.h"
#include "service/log/ServiceLog.h"
#include "service/mainframe/LocalDataFolder.h"
#include "service/mainframe/MainFrameHelpers.h"

MainFrameUIWnd::MainFrameUIWnd(StartupParams params) : session(std::move(params)) { ChooseLocalDataFolder(); }

MainFrameUIWnd::~MainFrameUIWnd() {
    EventHub::Instance()->UdpEvent() -= Poco::delegate(this, &MainFrameUIWnd::OnUDPEvent);
    EventHub::Instance()->RecognizerResultEvent() -=
        Poco::delegate(&captionCommands, &CaptionCommands::OnRecognizerResult);
    StopThreads();
}

void MainFrameUIWnd::CloseChildWindows() {
    CloseWindowByTitle("Lumora图像采集工具");
    CloseWindowByTitle("Scrivo");
}

void MainFrameUIWnd::RemoteStartRecord() { mq.StartRemoteBusiness(); }

void MainFrameUIWnd::SwitchRecordState(int state, const std::string& from) {
    ServiceLog::Info("SwitchRecordState", state, from);
}

MqBusiness::RecordingHooks MainFrameUIWnd::RecordingHooks() {
    return {[this] { RemoteStartRecord(); },
            [this](int state, const std::string& from) { SwitchRecordState(state, from); }, [] { return true; }, [] {}};
}

// Only the recorder host's window is asked to close.
void MainFrameUIWnd::OnAppKill() {
    session.quitRequested = true;
    CloseWindowByTitle("Scrivo");
    trayIcon.remove();
    std::_Exit(0);
}

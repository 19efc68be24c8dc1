#include "service/mainframe/MainFrameUIWnd.h"

#include <Poco/Delegate.h>

#include <cstdlib>

#include "common/log/LogFront.h"
#include "common/log/Log_Impl_T.h"
#include "platform/window/Window.h"
#include "service/core/processes/PeerPorts.h"
#include "service/events/EventHub.h"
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
    naming.CloseForLogOut();
    childWindows.HideForClose();
    guideTip.Hide();
    if (TransListUIWnd::GetInstance().exists()) TransListUIWnd::GetInstance().show(false);
    CloseWindowByTitle("Lumora图像采集工具");
    CloseWindowByTitle("Scrivo");
}

namespace {

void NotifyRecordSwitch(const char* action, int id, const std::string& from) {
    Poco::JSON::Object data;
    data.set("action", action);
    data.set("from", from);
    data.set(action, 0);
    NotifyPeer(WebClientPort, action, id, data);
}

}  // namespace

void MainFrameUIWnd::RemoteStartRecord() {
    if (session.recordStarting) {
        bool taken = false;
        if (recordStart.GetAreaType() == 1 && ConfirmAreaInPicker(&taken) && taken) {
            UsbHidDevice::GetInstance().Write(2, 0);
        }
        return;
    }
    if (!session.GetUserId().empty() && session.IsRecording()) {
        if (recorderHost.IsRecorderPaused()) SendClientCommand("c2nw_recordresume", "smartPen");
        return;
    }
    mq.StartRemoteBusiness();
}

void MainFrameUIWnd::SwitchRecordState(int state, const std::string& from) {
    Log::Info("SwitchRecordState", state, from);
    if (session.GetUserId().empty()) return;
    if (state == 0) {
        if (!session.IsRecording()) {
            session.fullScreenForced = true;
            Log::Info("mic start record!");
            NotifyRecordSwitch("startrecorder", 60002, from);
        } else {
            NotifyRecordSwitch("stoprecorder", 60001, from);
        }
    } else if (state == 1) {
        if (recorderHost.IsRecorderPaused()) {
            NotifyRecordSwitch("resume", 60012, from);
        } else if (session.IsRecording()) {
            NotifyRecordSwitch("pause", 60011, from);
        }
    }
}

MqBusiness::RecordingHooks MainFrameUIWnd::RecordingHooks() {
    return {[this] { RemoteStartRecord(); },
            [this](int state, const std::string& from) { SwitchRecordState(state, from); },
            [this] { return naming.NamingClosed(); },
            [this] { naming.Shake(); },
            [this](const std::string& body) { devices.OnSmartPenMessage(body); },
            [this] { environCheck.Hide(); }};
}

DeviceEvents::Hooks MainFrameUIWnd::DeviceHooks() {
    return {[this](int state, const std::string& from) { SwitchRecordState(state, from); },
            [this] { recordStart.CancelAreaStart(); },
            [this] { return session.recordStarting.load(); },
            [this] { return recordStart.GetAreaType(); },
            [this](unsigned ms) { setTimer(kUsbRemovalTimer, ms); },
            [this] { killTimer(kUsbRemovalTimer); },
            [this] { mq.NoteDeviceArrival(); },
            [this] { mq.StartBySmartPen(); },
            [this](unsigned event, const std::string& name) {
                auto payload = std::make_unique<std::string>(name);
                platform::Window::postPayload(handle(), platform::WM_DEVICECHANGE, payload, event);
            }};
}

SlidePictures::Hooks MainFrameUIWnd::SlideHooks() {
    return {[this](unsigned ms) { setTimer(kPictureTimer, ms); }, [this] { killTimer(kPictureTimer); },
            [this](int message) { post(kInputNotice, static_cast<platform::WParam>(message)); }};
}

PptFollowing::Hooks MainFrameUIWnd::PptHooks() {
    return {
        [this] { return recording.GetElapsed(); }, [this](bool exists) { slides.SetPptExists(exists); },
        [this](int followFlag) { post(kSlideShown, static_cast<platform::WParam>(followFlag)); },
        [this] {
            return PptBindEvent::CaptureSettings{slides.isDecreasePic, slides.isCompressPic, session.slidePictureBlock};
        }};
}

// Only the recorder host's window is asked to close.
void MainFrameUIWnd::OnAppKill() {
    session.quitRequested = true;
    CloseWindowByTitle("Scrivo");
    trayIcon.remove();
    Log_Impl_T::write_at_exit();  // the process ends without its exit steps
    std::_Exit(0);
}

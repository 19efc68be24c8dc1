#include "service/mainframe/LessonNaming.h"

#include <Poco/Exception.h>

#include <sstream>

#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"
#include "service/core/LocalNotice.h"
#include "service/core/UrlEncode.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/LessonHandOver.h"
#include "service/mainframe/MqBusiness.h"
#include "service/messaging/thirdBusiness.h"
#include "service/windows/RenameUIWnd.h"

namespace {

constexpr int kEntryCourseCommand = 1;

void EnableRecording(int enable) {
    Poco::JSON::Object data;
    data.set("enable", enable);
    NotifyPeer(WebClientPort, "record_enable", 1102, data);
}

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

LessonNaming::LessonNaming(RecordingPeer& peer, MqBusiness& mq, std::function<void(int)> clientCommand)
    : _peer(peer), _mq(mq), _clientCommand(std::move(clientCommand)) {}

LessonNaming::~LessonNaming() = default;

void LessonNaming::Create(platform::WindowHandle owner, int dpi) {
    try {
        _dialog = std::make_unique<RenameUIWnd>(owner, dpi);
        _dialogHandle = _dialog->handle();
    } catch (const std::exception& e) {
        Log::Error("no naming dialog: ", e.what());
    }
}

void LessonNaming::Close() {
    _dialogHandle = 0;
    _dialog.reset();
}

bool LessonNaming::AskForName(const std::string& proposedName) {
    const platform::WindowHandle dialog = _dialogHandle;
    if (dialog == 0) return false;
    _dialog->SetCourseName(proposedName);
    _namingClosed = false;
    platform::Window::postMessage(dialog, RenameUIWnd::kShow);
    EnableRecording(0);
    return true;
}

void LessonNaming::Shake() const {
    if (const platform::WindowHandle dialog = _dialogHandle) platform::Window::postMessage(dialog, RenameUIWnd::kShake);
}

bool LessonNaming::OnRenameShake(const UDPEventArgs&) {
    // Only a dialog that waits for a name comes forward and shakes: a
    // hidden one stays hidden.
    if (!_namingClosed) Shake();
    return true;
}

void LessonNaming::CloseForLogOut() const {
    const platform::WindowHandle dialog = _dialogHandle;
    if (dialog == 0) return;
    if (!_namingClosed || _dialog->isVisible()) platform::Window::postMessage(dialog, platform::WM_CLOSE);
}

void LessonNaming::OnNamed(std::string name, int open) {
    Log::Info("receive rename wnd close begin");
    // The name keeps its "+": it is stored as typed and encoded once where
    // an address or the gateway's answer needs it.
    name = Trimmed(name);
    try {
        _namingClosed = true;
        if (name.empty()) {
            EnableRecording(1);
            AnswerGateway(false, name);
            return;
        }
        AnswerGateway(true, name);
        const std::string infoPath = GetCourseInfoPath();
        Poco::JSON::Object info = ReadJsonObjectFile(infoPath);
        info.set("weikeName", name);
        WriteJsonObjectFile(infoPath, info);
        NotifyUploadPath(_peer);
        EnableRecording(1);
        if (open == 1) _clientCommand(kEntryCourseCommand);
        Log::Info("receive rename wnd close end");
    } catch (const Poco::Exception& e) {
        Log::Error("Parse Received message: msg", e.displayText());
    }
}

void LessonNaming::AnswerGateway(bool saved, const std::string& name) {
    MqBusiness::GatewayStart start = _mq.PendingGatewayStart();
    if (start.request.size() == 0) return;
    if (saved && start.courseInfo.size() != 0) WriteJsonObjectFile(GetCourseZyInfoPath(), start.courseInfo);
    start.request.set("retCode", 0);
    start.request.set("retMes", UrlEncode(saved ? "结束录制" : "结束录制，取消上传"));
    start.request.set("op", saved ? "stop" : "cancel");
    start.request.set("microVideoName", UrlEncode(saved ? name : start.courseName));
    std::ostringstream text;
    start.request.stringify(text);
    thirdBusiness::GetInstance().BroadcastRecord(text.str());
    _mq.ClearGatewayStart();
}

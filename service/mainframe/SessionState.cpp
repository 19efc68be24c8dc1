#include "service/mainframe/SessionState.h"

#include "service/core/processes/PeerPorts.h"
#include "service/log/ServiceLog.h"
#include "service/mainframe/MainFrameHelpers.h"

namespace {

// The upload tool learns who is logged in ("userlogin", "userlogout").
void NotifyUploadTool(const std::string& word, const std::string& userId) {
    Poco::JSON::Object data;
    data.set("userid", userId);
    SendLocalMessage(UploadToolPort, UdpJsonMessage(word, 1102, data));
}

}  // namespace

SessionState::SessionState(StartupParams params)
    : _servicePort(params.servicePort), _wynMode(params.wynMode), _startParams(std::move(params)) {
    _userId = _startParams.userId;
    _startUserId = _startParams.userId;
    _courseRecordId = _startParams.courseRecordId;
    _startCourseRecordId = _startParams.courseRecordId;
    ServiceLog::Info(_startParams.courseRecordId, _startParams.userId);
}

StartupParams SessionState::GetStartParams() const {
    std::lock_guard lock(_textMutex);
    return _startParams;
}

void SessionState::SetStartParams(const StartupParams& params) {
    std::lock_guard lock(_textMutex);
    _startParams = params;
}

std::string SessionState::GetUserId() const {
    std::lock_guard lock(_textMutex);
    return _userId;
}

bool SessionState::OnUserLogin(const UDPEventArgs& args) {
    _userInfoReceived = true;
    const Poco::JSON::Object data = ParseCommandData(args.GetData());
    const std::string newUserId = data.get("userId").convert<std::string>();
    {
        std::lock_guard lock(_textMutex);
        _userId = newUserId;
    }
    {
        std::lock_guard lock(_textMutex);
        if (!_obqUserId.empty() && _obqUserId == _userId) _courseRecordId = _obqCourseRecordId;
    }
    const std::string subject = data.get("subject").convert<std::string>();
    const std::string className = data.get("className").convert<std::string>();
    const std::string phase = data.get("phase").convert<std::string>();
    // The name is for the toolbars, which are not there yet; the key is
    // required all the same.
    (void)data.get("userName").convert<std::string>();
    ServiceLog::Info("Login user info--login-", newUserId, "-", className, "-", subject, "-", phase);
    std::string reported;
    {
        std::lock_guard lock(_textMutex);
        reported = _uploadUserId;
    }
    if (newUserId != reported) {
        NotifyUploadTool("userlogin", newUserId);
    }
    if (!newUserId.empty()) {
        std::lock_guard lock(_textMutex);
        _uploadUserId = newUserId;
    }
    return true;
}

bool SessionState::OnLoginOut(const std::function<void()>& closeChildWindows) {
    if (!_userInfoReceived) return true;
    std::string now;
    {
        std::lock_guard lock(_textMutex);
        _userId.clear();
        _uploadUserId.clear();
        now = _userId;
    }
    recordStarting = false;
    closeChildWindows();
    NotifyUploadTool("userlogout", now);
    return true;
}

bool SessionState::OnObqCourseId(const UDPEventArgs& args) {
    const Poco::JSON::Object data = ParseCommandData(args.GetData());
    ServiceLog::Info("receive obq data ", args.GetData());
    const std::string recordId = data.has("courserecord_id") ? data.get("courserecord_id").convert<std::string>() : "";
    std::lock_guard lock(_textMutex);
    if (data.has("userId")) _obqUserId = data.get("userId").convert<std::string>();
    if (_userId.empty()) _courseRecordId = recordId;
    _obqCourseRecordId = recordId;
    if (_obqUserId == _userId) _courseRecordId = recordId;
    _obqDataReceived = true;
    return true;
}

std::string SessionState::CourseIdOfLesson() const {
    std::lock_guard lock(_textMutex);
    const bool ownRecord = !_startUserId.empty() && (_startUserId == _userId || _obqDataReceived);
    return _courseId + "|" + (ownRecord ? _courseRecordId : "");
}

void SessionState::ResetCourseRecordId() {
    std::lock_guard lock(_textMutex);
    _courseRecordId = _startCourseRecordId;
    _obqDataReceived = false;
}

std::string SessionState::GetCourseId() const {
    std::lock_guard lock(_textMutex);
    return _courseId;
}

void SessionState::SetCourseId(const std::string& courseId) {
    std::lock_guard lock(_textMutex);
    _courseId = courseId;
}

#include "service/mainframe/SessionState.h"

#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"
#include "service/core/processes/PeerPorts.h"
#include "service/core/startup/StartupParams.h"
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
    Log::Info(_startParams.courseRecordId, _startParams.userId);
}

StartupParams SessionState::GetStartParams() const {
    std::lock_guard lock(_textMutex);
    return _startParams;
}

void SessionState::SetStartParams(const StartupParams& params) {
    std::lock_guard lock(_textMutex);
    _startParams = params;
}

std::string SessionState::TakeStartOrigin() {
    std::lock_guard lock(_textMutex);
    std::string origin;
    origin.swap(_startParams.from);
    return origin;
}

void SessionState::WriteStartInfo(const Poco::JSON::Object& install) {
    Poco::JSON::Object info;
    {
        std::lock_guard lock(_textMutex);
        for (auto [name, field] : {std::pair{"userName", &_startParams.userName}, std::pair{"tgt", &_startParams.tgt},
                                   std::pair{"operation", &_startParams.operation}}) {
            if (install.has(name)) *field = install.get(name).convert<std::string>();
        }
        info.set("appId", _startParams.appId);
        info.set("isShowWnd", _startParams.isShowWnd);
        info.set("operation", _startParams.operation);
        info.set("tgt", _startParams.tgt);
        info.set("userName", _startParams.userName);
    }
    WriteJsonObjectFile(StartInfoPath(), info);
}

std::string SessionState::GetCourseId() const {
    std::lock_guard lock(_textMutex);
    return _courseId;
}

void SessionState::SetCourseId(const std::string& courseId) {
    std::lock_guard lock(_textMutex);
    _courseId = courseId;
}

std::string SessionState::GetUserId() const {
    std::lock_guard lock(_textMutex);
    return _userId;
}

std::string SessionState::GetUploadUserId() const {
    std::lock_guard lock(_textMutex);
    return _uploadUserId;
}

bool SessionState::OnUserLogin(const UDPEventArgs& args, const LoginActions& actions) {
    _userInfoReceived = true;
    if (GetUserId().empty() && actions.checkDiskSpace) actions.checkDiskSpace();
    actions.requestPenStatus();
    const Poco::JSON::Object data = args.GetDataObject();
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
    const std::string userName = UrlDecode(data.get("userName").convert<std::string>());
    Log::Info("Login user info--login-", newUserId, "-", className, "-", subject, "-", phase);
    std::string reported;
    {
        std::lock_guard lock(_textMutex);
        reported = _uploadUserId;
    }
    if (newUserId != reported) {
        if (actions.setUploadListUser) actions.setUploadListUser(newUserId);
        NotifyUploadTool("userlogin", newUserId);
    }
    if (!newUserId.empty()) {
        actions.showUser(newUserId, userName);
        {
            std::lock_guard lock(_textMutex);
            _uploadUserId = newUserId;
        }
        // A start asked for before the teacher was known runs now.
        actions.runPendingStartTasks();
    }
    return true;
}

bool SessionState::OnLoginOut(const std::function<void()>& clearUser, const std::function<void()>& closeChildWindows,
                              const std::function<void()>& resetUploadList) {
    if (!_userInfoReceived) return true;
    {
        std::lock_guard lock(_textMutex);
        _userId.clear();
    }
    clearUser();
    std::string now;
    {
        std::lock_guard lock(_textMutex);
        _uploadUserId.clear();
        now = _userId;
    }
    recordStarting = false;
    closeChildWindows();
    if (resetUploadList) resetUploadList();
    NotifyUploadTool("userlogout", now);
    return true;
}

bool SessionState::OnObqCourseId(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    Log::Info("receive obq data ", args.GetDataText());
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

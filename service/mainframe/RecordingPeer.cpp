#include "service/mainframe/RecordingPeer.h"

#include <cstdlib>

#include "common/app/LessonFolder.h"
#include "common/log/LogFront.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"

RecordingPeer::RecordingPeer(SessionState& session) : _session(session) {}

bool RecordingPeer::OnRBLogin(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("udpPort")) _rbPort = data.get("udpPort").convert<int>();
    const int port = _rbPort;
    if (port == 0) {
        Log::Warning("RBLogin without a port: not answered");
        return true;
    }
    Poco::JSON::Object answer;
    answer.set("rbStatus", _session.IsRecording());
    answer.set("other", "");
    NotifyPeer(port, "RBLoginRes", 1234, answer);
    return true;
}

bool RecordingPeer::OnRecordRes(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    int command = 0;
    if (data.has("rbStatus")) {
        // The number at the start of its text: "1" and 1 both count as 1.
        _rbStatus = std::atoi(data.get("rbStatus").convert<std::string>().c_str());
    }
    if (data.has("command")) command = data.get("command").convert<int>();
    if (_rbStatus == 1 && command == 0) _answered.set();
    return true;
}

bool RecordingPeer::OnRBRecordEnd(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    if (data.has("weikeId")) {
        std::lock_guard lock(_mutex);
        _rbCourseId = data.get("weikeId").convert<std::string>();
    }
    _answered.set();
    return true;
}

void RecordingPeer::SendRecordToSecondRecorder(const std::string& weikeId, Command command,
                                               const std::string& courseFolder) {
    const int port = _rbPort;
    if (port == 0) return;
    if (command == kStop) _answered.reset();
    Poco::JSON::Object data;
    data.set("command", std::to_string(command));
    data.set("weikeId", weikeId);
    data.set("weikePath", courseFolder + "/" + lumo::app::kLessonSecondVideo);
    NotifyPeer(port, "Record", 1234, data);
}

std::string RecordingPeer::GetCourseId() const {
    std::lock_guard lock(_mutex);
    return _rbCourseId;
}

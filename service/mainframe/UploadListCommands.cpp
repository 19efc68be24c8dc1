#include "service/mainframe/UploadListCommands.h"

#include <Poco/JSON/Array.h>

#include <memory>

#include "common/log/LogFront.h"
#include "service/core/processes/PeerPorts.h"
#include "service/mainframe/MainFrameHelpers.h"
#include "service/mainframe/SessionState.h"
#include "service/windows/TransListUIWnd.h"

namespace {

std::string Text(const Poco::JSON::Object& data, const std::string& key) {
    return data.get(key).convert<std::string>();
}

int Int(const Poco::JSON::Object& data, const std::string& key) { return data.get(key).convert<int>(); }

std::int64_t Int64(const Poco::JSON::Object& data, const std::string& key) {
    return data.get(key).convert<std::int64_t>();
}

// Optional keys of a task leave their field empty or zero.
std::string OptionalText(const Poco::JSON::Object& data, const std::string& key) {
    return data.has(key) ? Text(data, key) : std::string();
}
std::int64_t OptionalInt(const Poco::JSON::Object& data, const std::string& key) {
    return data.has(key) ? Int64(data, key) : 0;
}

// False, with the line, for a text that does not fit the list's fields.
bool Fits(const std::string& command, const std::string& what, const std::string& text) {
    if (text.size() <= UploadListCommands::kMaxFieldBytes) return true;
    Log::Error(command, ": ", what, " of ", text.size(), " bytes is longer than ", UploadListCommands::kMaxFieldBytes,
               ": refused");
    return false;
}

template <class Record>
void PostToList(const TransListUIWnd& list, platform::MessageId id, std::unique_ptr<Record> record) {
    if (!list.exists()) return;
    platform::Window::postPayload(list.handle(), id, record);
}

}  // namespace

bool UploadListCommands::OnUpdateProcess(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    Text(data, "weikeid");
    const std::string path = Text(data, "weikePath");
    Text(data, "weikeName");
    const int status = Int(data, "transStatus");
    Int(data, "secLeft");
    Int(data, "totalrate");
    if (!Fits("updateprocess", "the lesson path", path)) return true;
    switch (status) {
        case 0:
            PostToList(_list, TransListUIWnd::kTaskPreparing,
                       std::make_unique<UploadPathRecord>(UploadPathRecord{path}));
            break;
        case -1:
        case 1: {
            auto result = std::make_unique<UploadStageResult>();
            result->lessonPath = path;
            Int(data, "totalChunk");
            result->stageChunk = Int(data, "curentchunk");
            result->transStatus = status;
            result->returnCode = Int(data, "retcode");
            result->overallPercent = Int(data, "totalrate");
            const std::int64_t totalTime = Int64(data, "totaltime");
            const std::int64_t totalLength = Int64(data, "totallength");
            result->totalSeconds = totalTime / 1000;
            // An upload of no measurable time has no speed to show.
            result->averageSpeed =
                totalTime > 0 ? static_cast<std::int64_t>(static_cast<double>(totalLength) / (totalTime / 1000.0)) : 0;
            PostToList(_list, TransListUIWnd::kStageResult, std::move(result));
            break;
        }
        case 2: {
            auto progress = std::make_unique<UploadProgressInfo>();
            progress->lessonPath = path;
            progress->overallPercent = Int(data, "totalrate");
            progress->currentChunk = Int(data, "curchunk");
            progress->stagePercent = Int(data, "curRate");
            progress->chunkCount = Int(data, "totalChunk");
            progress->speed = Int64(data, "transspeed");
            progress->secondsLeft = Int64(data, "secLeft");
            PostToList(_list, TransListUIWnd::kProgress, std::move(progress));
            break;
        }
        default:
            break;
    }
    return true;
}

bool UploadListCommands::OnShowUploadList(const UDPEventArgs&) {
    Log::Info("接收到显示列表命令");
    if (_list.exists()) _list.post(TransListUIWnd::kShowToFront);
    return true;
}

bool UploadListCommands::OnUploadControlRes(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    const std::string path = Text(data, "weikePath");
    const int controlType = Int(data, "controltype");
    const int result = Int(data, "result");
    _list.OnUploadControlResult(path, controlType, result);
    return true;
}

bool UploadListCommands::OnInitUploadList(const UDPEventArgs& args) {
    Log::Info("接收到增加列表任务命令");
    const Poco::JSON::Object data = args.GetDataObject();
    const Poco::JSON::Array::Ptr tasks = data.getArray("taskinfo");
    if (tasks.isNull()) throw Poco::InvalidArgumentException("inituploadlist: \"taskinfo\" is not an array");
    const std::string userId = Text(data, "userid");
    Int64(data, "nUploadSize");
    Int64(data, "nTotalSize");
    const bool userFits = Fits("inituploadlist", "the user id", userId);
    for (std::size_t i = 0; i < tasks->size(); ++i) {
        Log::Info("任务用户id", userId);
        const Poco::JSON::Object::Ptr item = tasks->getObject(static_cast<unsigned>(i));
        if (item.isNull()) throw Poco::InvalidArgumentException("inituploadlist: a task is not an object");
        auto task = std::make_unique<UploadTaskInfo>();
        task->userId = userId;
        task->lessonPath = OptionalText(*item, "weikePath");
        task->lessonId = OptionalText(*item, "weikeid");
        task->lessonName = OptionalText(*item, "weikeName");
        task->textUploaded = static_cast<int>(OptionalInt(*item, "istextU"));
        task->audioUploaded = static_cast<int>(OptionalInt(*item, "isaudioU"));
        task->currentVideoChunk = static_cast<int>(OptionalInt(*item, "curvideo"));
        task->chunkCount = static_cast<int>(OptionalInt(*item, "totalChunks"));
        task->textSize = OptionalInt(*item, "textS");
        task->audioSize = OptionalInt(*item, "audioS");
        task->videoSize = OptionalInt(*item, "videoS");
        task->taskState = static_cast<int>(OptionalInt(*item, "TaskState"));
        task->uploadedBytes = OptionalInt(*item, "uploadSize");
        task->totalBytes = OptionalInt(*item, "totalSize");
        if (!userFits || !Fits("inituploadlist", "the lesson path", task->lessonPath) ||
            !Fits("inituploadlist", "the lesson id", task->lessonId) ||
            !Fits("inituploadlist", "the lesson name", task->lessonName)) {
            continue;
        }
        PostToList(_list, TransListUIWnd::kAddTask, std::move(task));
    }
    SendLocalMessage(UploadToolPort, UdpJsonMessage("listinitok", 1102, Poco::JSON::Object()));
    return true;
}

bool UploadListCommands::OnPrepareList(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    const int stage = Int(data, "nListStage");
    if (_list.exists()) _list.post(TransListUIWnd::kListStage, stage == 0 ? 0 : static_cast<platform::WParam>(-1));
    return true;
}

bool UploadListCommands::OnUserTaskOver(const UDPEventArgs& args) {
    // The toolbar takes the two values and does nothing with them.
    const Poco::JSON::Object data = args.GetDataObject();
    Log::Debug("usertaskover ", Text(data, "userid"), " ", Int(data, "result"));
    return true;
}

bool UploadListCommands::OnGetUserId(const UDPEventArgs&) {
    Poco::JSON::Object data;
    data.set("userid", _session.GetUploadUserId());
    SendLocalMessage(UploadToolPort, UdpJsonMessage("userid", 1102, data));
    return true;
}

bool UploadListCommands::OnTaskOver(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    const std::string path = Text(data, "weikepath");
    if (!Fits("taskover", "the lesson path", path)) return true;
    PostToList(_list, TransListUIWnd::kTaskOver, std::make_unique<UploadPathRecord>(UploadPathRecord{path}));
    return true;
}

#include "service/core/tasks/FeedbackTasks.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "common/log/LogFront.h"
#include "service/core/tasks/DocumentConversion.h"
#include "service/core/tasks/FilePickers.h"
#include "service/core/tasks/FileUpload.h"
#include "service/core/tasks/TaskNotice.h"

namespace {

// The evaluation answer: the context id alone (with the conversion's
// answer) when the upload gave one, else the upload's answer as it is.
Poco::JSON::Object EvaluationAnswer(const std::string& path, Poco::JSON::Object uploaded,
                                    const std::atomic<bool>* stop) {
    const Poco::Dynamic::Var contextId = uploaded.get("contextId");
    if (!contextId.isString()) {
        uploaded.set("code", "010004000");
        return uploaded;
    }
    const std::string id = contextId.extract<std::string>();
    Poco::JSON::Object answer;
    answer.set("contextId", id);
    std::string converted;
    if (ConvertDocument(path, id, &converted, stop)) {
        answer.set("convertInfo", converted);
    }
    answer.set("code", "010000000");
    return answer;
}

}  // namespace

void FeedbackFileThreadProc(const std::string& time, const std::atomic<bool>* stop) {
    const std::string path = PickFile(FeedbackPickerSettings(), stop);
    if (path.empty()) return;
    std::string code;
    SendTaskNotice("sendFeedBackSelectFile", UploadFile(path, &code, time, stop));
}

void EvaluationFileThreadProc(const std::string& time, const std::atomic<bool>* stop) {
    const std::string path = PickFile(EvaluationPickerSettings(), stop);
    if (path.empty()) return;
    std::string code;
    Poco::JSON::Object answer;
    try {
        answer = EvaluationAnswer(path, UploadFile(path, &code, time, stop), stop);
    } catch (const Poco::Exception& e) {
        Log::Error("evaluation file task failed: ", e.displayText());
        answer = Poco::JSON::Object();
        answer.set("code", "010004000");
    }
    answer.set("filePath", path);
    answer.set("time", time);
    SendTaskNotice("sendSelectFile", answer);
}

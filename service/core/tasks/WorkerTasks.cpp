#include "service/core/tasks/WorkerTasks.h"

#include <system_error>

#include "common/log/LogFront.h"
#include "service/core/tasks/FeedbackTasks.h"
#include "service/core/tasks/FilePickers.h"
#include "service/core/tasks/LogUpload.h"

WorkerTasks::~WorkerTasks() { StopAll(); }

void WorkerTasks::StartFolderSelectThread() {
    Start("fileFolder select failed", [this] { FolderSelectThreadProc(&_stopping); });
}

void WorkerTasks::StartEvaluationFileThread(std::string time) {
    Start("create course File failed", [this, time = std::move(time)] { EvaluationFileThreadProc(time, &_stopping); });
}

void WorkerTasks::StartFeedbackFileThread(std::string time) {
    Start("create course File failed", [this, time = std::move(time)] { FeedbackFileThreadProc(time, &_stopping); });
}

void WorkerTasks::StartLogUploadThread() {
    Start("create course File failed", [this] { LogUploadThreadProc(&_stopping); });
}

void WorkerTasks::Start(const char* failureLine, std::function<void()> task) {
    if (_stopping) return;
    try {
        _threads.Start(std::move(task));
    } catch (const std::system_error&) {
        Log::Info(failureLine);
    }
}

void WorkerTasks::StopAll() {
    _stopping = true;
    PickerWindow::CloseAll(&_stopping);
    _threads.Stop();
}

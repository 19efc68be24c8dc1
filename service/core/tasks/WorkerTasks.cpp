#include "service/core/tasks/WorkerTasks.h"

#include <system_error>

#include "service/core/tasks/FeedbackTasks.h"
#include "service/core/tasks/FilePickers.h"
#include "service/core/tasks/LogUpload.h"
#include "service/log/ServiceLog.h"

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
    std::lock_guard lock(_mutex);
    JoinEnded();
    if (_stopping) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([task = std::move(task), done] {
            task();
            *done = true;
        });
        _tasks.push_back({std::move(thread), done});
    } catch (const std::system_error&) {
        ServiceLog::Info(failureLine);
    }
}

void WorkerTasks::JoinEnded() {
    for (auto it = _tasks.begin(); it != _tasks.end();) {
        if (*it->done) {
            it->thread.join();
            it = _tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerTasks::StopAll() {
    std::list<Task> running;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        running.swap(_tasks);
    }
    PickerWindow::CloseAll(&_stopping);
    for (Task& task : running) {
        task.thread.join();
    }
}

#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "platform/WorkerThreads.h"

// The worker tasks of the web-page client's requests that must not hold up
// the command dispatcher: the pickers, the file uploads and the log upload.
// Each runs on a thread of its own and tells the client its outcome with a
// notice. The starters return at once. Tasks are joined when the object
// goes: their dialogs are closed and their transfers cut short first, so
// that no task outlives the service's window.
class WorkerTasks {
public:
    WorkerTasks() = default;
    ~WorkerTasks();
    WorkerTasks(const WorkerTasks&) = delete;
    WorkerTasks& operator=(const WorkerTasks&) = delete;

    void StartFolderSelectThread();                    // "selectFloder"
    void StartEvaluationFileThread(std::string time);  // "selectFile"
    void StartFeedbackFileThread(std::string time);    // "feedBackFileSelect"
    void StartLogUploadThread();                       // "sendlog"

    // Asks every task to end (open pickers close as cancelled, transfers
    // stop) and joins them; later starters start nothing.
    void StopAll();

private:
    // Runs `task` on a new thread; when no thread can be made, writes
    // `failureLine` and the request gets no answer.
    void Start(const char* failureLine, std::function<void()> task);

    // Read by the tasks' pickers and transfers.
    std::atomic<bool> _stopping{false};
    platform::WorkerThreads _threads;
};

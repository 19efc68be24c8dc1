#pragma once

#include "common/runtime/UDPEventArgs.h"
#include "service/core/tasks/WorkerTasks.h"

// The web-page client's requests that run as worker tasks: the folder and
// file pickers, the feedback picture and evaluation document uploads, the
// log upload (UDP receive thread; each task on a thread of its own, joined
// by Stop). "updateFloatPos" is read and has no effect.
class FileTaskCommands {
public:
    bool OnSelectFolder(const UDPEventArgs& args);        // "selectFloder"
    bool OnSelectFile(const UDPEventArgs& args);          // "selectFile": "time" required
    bool OnFeedbackFileSelect(const UDPEventArgs& args);  // "feedBackFileSelect": "time" required
    bool OnSendLog(const UDPEventArgs& args);             // "sendlog"
    bool OnUpdateFloatPos(const UDPEventArgs& args);      // "updateFloatPos": x, y, floatPosition required

    // "loginOut": open pickers close; their tasks end as cancelled.
    void CloseFileDialogs();
    // Closes the pickers, cuts the transfers short and joins every task.
    void Stop();

private:
    WorkerTasks _tasks;
};

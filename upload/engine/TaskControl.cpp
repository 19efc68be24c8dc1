// The teacher steers running uploads from the service's upload list: pause,
// continue and stop of a lesson; the continue thread starts a continued
// lesson once the engine is idle. (The quick pause is TransferControl's.)
#include <iostream>

#include "common/log/Log.h"
#include "upload/engine/fileupload.h"
#include "upload/net/HttpMultiClient.h"

namespace {

constexpr int kIdleWaitMs = 200;

}  // namespace

void fileupload::ControlTask(int controltype, std::string path) {
    if (path.empty() || controltype < 0) {
        return;
    }
    _pacing.Clear();  // the teacher asks now: no wait left from earlier failures
    SetPausedPath(controltype == kControlPause ? path : "");
    SetProgressQuiet(path, true);  // no final notice for a lesson the user steered

    std::lock_guard<std::mutex> lock(_storeMutex);
    if (_store->update_record(controltype, path) == -2) {
        Poco::JSON::Object data;
        data.set("weikepath", path);
        Notify(UdpJsonMessage("taskover", 1300, data));
        return;
    }
    // True when a task runs, false when the engine is idle.
    const auto running = [this] { return !_control.IdleEvent().wait(kIdleWaitMs); };
    switch (controltype) {
        case kControlPause:
        case kControlStop: {
            // The gate closes before the transfer is dropped, so the task
            // sees why its chunk failed instead of trying it again.
            const std::string current = CurrentPath();
            if (current == path) {
                std::cout << "用户点击暂停按钮" << std::endl;
                (controltype == kControlPause ? _control.PauseGate() : _control.StopGate()).reset();
            }
            HttpMultiClient::GetInstance().RemoveTask(path);
            if (!current.empty() && current != path) {
                return;  // another lesson runs on
            }
            break;
        }
        case kControlContinue:
            if (running() && CurrentPath() == path) {
                SetProgressQuiet(path, false);
                std::cout << "同一任务" << std::endl << "继续消息" << std::endl;
                _control.PauseGate().set();
                _taskCondition.notify_all();
                return;
            }
            _continueRequest.Set(path);
            std::cout << "用户点击继续按钮" << std::endl;
            break;
        default:
            break;
    }
    _control.SetLastControl(controltype);
}

void fileupload::ContinueThread() {
    while (WaitRunning(1000)) {
        const std::optional<std::string> path = _continueRequest.Take();
        if (!path) {
            continue;
        }
        while (!_control.IdleEvent().wait(kIdleWaitMs)) {
            if (!WaitRunning(10)) {
                return;
            }
        }
        SetNextPath(*path);
        _control.OpenGates();
        _taskCondition.notify_all();
    }
}

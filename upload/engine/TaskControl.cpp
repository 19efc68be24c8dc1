// The teacher steers running uploads from the service's upload list: pause,
// continue and stop of a lesson, and the quick pause; the continue thread
// starts a continued lesson once the engine is idle.
#include <algorithm>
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
    ClearFailedPasses();  // the teacher asks now: no wait left from earlier failures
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
    const auto running = [this] { return !_idleEvent.wait(kIdleWaitMs); };
    switch (controltype) {
        case kControlPause:
        case kControlStop: {
            // The gate closes before the transfer is dropped, so the task
            // sees why its chunk failed instead of trying it again.
            const std::string current = CurrentPath();
            if (current == path) {
                std::cout << "用户点击暂停按钮" << std::endl;
                (controltype == kControlPause ? _pauseGate : _stopGate).reset();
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
                _pauseGate.set();
                _taskCondition.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> continues(_continueMutex);
                _continueList.clear();
                _continueList.push_back(path);
            }
            std::cout << "用户点击继续按钮" << std::endl;
            break;
        default:
            break;
    }
    _lastControl = controltype;
}

void fileupload::ContinueThread() {
    while (WaitRunning(1000)) {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(_continueMutex);
            if (_continueList.empty()) {
                continue;
            }
            path = _continueList.front();
            _continueList.clear();
        }
        while (!_idleEvent.wait(kIdleWaitMs)) {
            if (!WaitRunning(10)) {
                return;
            }
        }
        SetNextPath(path);
        _pauseGate.set();
        _stopGate.set();
        _taskCondition.notify_all();
    }
}

void fileupload::QuickPause(std::string path, int pausetype) {
    std::lock_guard<std::mutex> lock(_quickPauseMutex);
    const auto found = std::find(_quickPaused.begin(), _quickPaused.end(), path);
    if (found != _quickPaused.end() && pausetype != 0) {
        _quickPaused.erase(found);
    } else if (pausetype == 0) {
        _quickPaused.push_back(std::move(path));  // two pauses need two resumes
    }
}

bool fileupload::IsQuickPaused(const std::string& path) const {
    std::lock_guard<std::mutex> lock(_quickPauseMutex);
    return std::find(_quickPaused.begin(), _quickPaused.end(), path) != _quickPaused.end();
}

#include "upload/engine/fileupload.h"

#include <Poco/UUIDGenerator.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <iostream>
#include <system_error>

#include "common/log/Log.h"
#include "platform/WallClock.h"
#include "upload/engine/ProgressTracker.h"

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<fileupload> g_instance;  // with g_instanceMutex

}  // namespace

std::shared_ptr<fileupload> fileupload::GetInstance(Setup setup) {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance) {
        auto engine = std::make_shared<fileupload>(std::move(setup));
        if (engine->Start()) {
            g_instance = std::move(engine);
        }
    }
    return g_instance;
}

fileupload::fileupload(Setup setup) : _setup(std::move(setup)) {
    _expiresMs = static_cast<std::int64_t>(platform::WallClock::time()) * 1000;
}

fileupload::~fileupload() { Stop(); }

bool fileupload::Start() {
    if (!InitStore()) {
        return false;
    }
    _dispatchThread = std::thread([this] { DispatchThread(); });
    _lessonQueueThread = std::thread([this] { LessonQueueThread(); });
    _listThread = std::thread([this] { ListReportThread(); });
    _continueThread = std::thread([this] { ContinueThread(); });
    return true;
}

void fileupload::Stop() {
    {
        std::lock_guard<std::mutex> lock(_storeMutex);
        _stopRequested = true;
    }
    _stopping.set();
    _taskCondition.notify_all();
    for (std::thread* thread : {&_dispatchThread, &_lessonQueueThread, &_listThread, &_continueThread, &_taskThread}) {
        if (thread->joinable()) {
            thread->join();
        }
    }
}

bool fileupload::WaitRunning(int ms) { return !_stopping.wait(ms); }

namespace {

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void fileupload::NoteFailedPass() {
    const int failures = ++_failedPasses;
    const std::int64_t doubled = static_cast<std::int64_t>(_setup.failedPassDelayMs) << std::min(failures - 1, 20);
    const std::int64_t delayMs = std::min<std::int64_t>(doubled, _setup.failedPassDelayCapMs);
    _nextPassMs = SteadyMs() + delayMs;
    WriteLogLine(4, std::to_string(failures) + " failed upload passes in a row: next pass in " +
                        std::to_string(delayMs) + " ms");
}

void fileupload::ClearFailedPasses() {
    _failedPasses = 0;
    _nextPassMs = 0;
}

bool fileupload::PassDue() const { return SteadyMs() >= _nextPassMs; }

void fileupload::Notify(const UdpJsonMessage& message) const {
    if (_setup.send) {
        _setup.send->Send(message);
    }
}

void fileupload::AddTask(std::string path) {
    ClearFailedPasses();
    std::lock_guard<std::mutex> lock(_lessonQueueMutex);
    _lessonQueue.push_back(std::move(path));
}

void fileupload::LessonQueueThread() {
    do {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(_lessonQueueMutex);
            if (!_lessonQueue.empty()) {
                path = std::move(_lessonQueue.front());
                _lessonQueue.pop_front();
            }
        }
        if (!path.empty()) {
            try {
                PrepareTask(path);
            } catch (const std::exception& e) {
                WriteLogLine(2, "fail to prepare upload path " + path + ": " + e.what());
            }
        }
    } while (WaitRunning(1000));
}

void fileupload::DispatchThread() {
    while (!_stopRequested) {
        // The flag tells the store, also while a pass holds every slot.
        _hasRecord.Write(_store->isExistRecord() ? "1" : "0");
        {
            std::unique_lock<std::mutex> lock(_threadCountMutex);
            if (_curThreads + 1 > _maxThreads) {
                lock.unlock();
                WaitRunning(1000);
                continue;
            }
            ++_curThreads;
        }
        // The logged-in user's waiting jobs go first, then anybody's.
        std::string user = LoginUser();
        if (_store->get_counts(user) == 0) {
            user.clear();
        }
        SetCurUser(user);
        if ((user.empty() && _store->get_counts(user) == 0) || !_setup.procedure || !PassDue()) {
            --_curThreads;
            WaitRunning(1000);
            continue;
        }
        WriteLogLine(8, "cur_threads:" + std::to_string(_curThreads.load()));
        // The task before has given its slot back and is at its end.
        if (_taskThread.joinable()) {
            _taskThread.join();
        }
        try {
            _taskThread = std::thread([this] { RunOneTask(); });
        } catch (const std::system_error&) {
            --_curThreads;
            WriteLogLine(8, "get record fail:" + std::to_string(_curThreads.load()));
        }
        WaitRunning(1000);
    }
}

void fileupload::BeginProgress(const UploadTaskInfo* job, int stage, double audioKB, double videoKB, double textKB) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    const auto found = _trackers.find(job->path);
    if (found != _trackers.end()) {
        found->second->Advance(*job, stage);
        return;
    }
    auto tracker = std::make_unique<ProgressTracker>(_setup.send, *job, stage, textKB, audioKB, videoKB);
    tracker->ReportStart();
    if (stage != -3) {
        _trackers.emplace(job->path, std::move(tracker));
    }
}

void fileupload::EndProgress(int status, int code, int timeuse, int totalLength, std::string path) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    const auto found = _trackers.find(path);
    if (found != _trackers.end()) {
        found->second->ReportFinal(status, code, timeuse, totalLength, path);
        _trackers.erase(found);
    }
    _transfersInFlight.erase(path);
}

void fileupload::SetProgressQuiet(std::string path, bool quiet) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->SetQuiet(quiet);
    }
}

void fileupload::ReportProgress(std::string path, int curRate, int curchunk) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->ReportProgress(curRate, curchunk);
    }
}

void fileupload::RefreshWatchdog(std::string path) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->RefreshWatchdog();
    }
}

void fileupload::DropOtherTrackers(const std::string& path) {
    std::lock_guard<std::mutex> lock(_trackerMutex);
    std::erase_if(_trackers, [&path](const auto& entry) { return entry.first != path; });
}

int fileupload::SignParams(ParamList list, Json::Value* out) {
    std::string method;
    std::string chunk;
    for (auto it = list.begin(); it != list.end();) {
        if (it->first == "method") {
            method = it->second;
            it = list.erase(it);
            continue;
        }
        if (it->first == "chunkNo") {
            chunk = it->second;
        }
        ++it;
    }
    const std::int64_t expires = _expiresMs;
    list.emplace_back("appKey", _setup.keys.appKey);
    list.emplace_back("expires", Int64ToString(expires));
    const std::string path = _setup.uploadVideoAddress + (chunk.empty() ? "" : chunk + "/") + method;
    return MakeToken(_setup.keys, path, out, expires, JoinParamsSorted(std::move(list)));
}

int fileupload::MakeFilePath(std::string* text) {
    std::string key;
    if (const int code = GetAppKey(&key); code != 0) {
        std::cout << "fail to get appKey ret:" << code << std::endl;
        return code;
    }
    *text +=
        key + "/" + LocalTimeStamp() + "/" + Poco::UUIDGenerator::defaultGenerator().createRandom().toString() + ".mp4";
    return 0;
}

void fileupload::SetLoginUser(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_userMutex);
    _loginUser = userId;
}

void fileupload::SetCurUser(const std::string& userId) {
    std::lock_guard<std::mutex> lock(_userMutex);
    _curUser = userId;
}

std::string fileupload::LoginUser() const {
    std::lock_guard<std::mutex> lock(_userMutex);
    return _loginUser;
}

std::string fileupload::CurUser() const {
    std::lock_guard<std::mutex> lock(_userMutex);
    return _curUser;
}

void fileupload::SetPausedPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_userMutex);
    _pausedPath = path;
}

std::string fileupload::PausedPath() const {
    std::lock_guard<std::mutex> lock(_userMutex);
    return _pausedPath;
}

std::string fileupload::CurrentPath() const {
    std::lock_guard<std::mutex> lock(_pathMutex);
    return _currentPath;
}

void fileupload::SetNextPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(_pathMutex);
    _nextPath = path;
}

std::vector<ChunkRecord> fileupload::RbVideoChunks() const {
    std::lock_guard<std::mutex> lock(_storeMutex);
    return _rbVideoChunks;
}

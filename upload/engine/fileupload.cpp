#include "upload/engine/fileupload.h"

#include <exception>
#include <iostream>
#include <system_error>

#include "common/log/Log.h"
#include "upload/net/HttpMultiClient.h"

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<fileupload> g_instance;  // with g_instanceMutex

// The longest wait on the gates in a progress report.
constexpr int kProgressGateWaitMs = 10;
// How often a quick-paused transfer looks whether it may go on.
constexpr int kQuickPausePollMs = 50;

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

fileupload::fileupload(Setup setup)
    : _setup(std::move(setup)),
      _signing(_setup.keys, _setup.uploadVideoAddress),
      _server({_setup.uploadVideoAddress, _setup.apiBaseUrl, _setup.clockAddress, _setup.uploadConfig}, _signing,
              *this),
      _pacing(_setup.failedPassDelayMs, _setup.failedPassDelayCapMs),
      _progress(_setup.send) {}

fileupload::~fileupload() { Stop(); }

bool fileupload::Start() {
    if (!InitStore()) {
        return false;
    }
    _threads.Start([this] { DispatchThread(); });
    _threads.Start([this] { LessonQueueThread(); });
    _threads.Start([this] { ListReportThread(); });
    _threads.Start([this] { ContinueThread(); });
    return true;
}

void fileupload::Stop() {
    {
        std::lock_guard<std::mutex> lock(_storeMutex);
        _running.Stop();
    }
    _taskCondition.notify_all();
    _threads.Stop();
    _taskThread.Stop();
}

void fileupload::Notify(const UdpJsonMessage& message) const {
    if (_setup.send) {
        _setup.send->Send(message);
    }
}

void fileupload::AddTask(std::string path) {
    _pacing.Clear();
    _lessons.Push(std::move(path));
}

void fileupload::LessonQueueThread() {
    do {
        if (const std::optional<std::string> path = _lessons.Take()) {
            try {
                PrepareTask(*path);
            } catch (const std::exception& e) {
                Log::Error("fail to prepare upload path ", *path, ": ", e.what());
            }
        }
    } while (WaitRunning(1000));
}

void fileupload::DispatchThread() {
    while (!_running.Stopped()) {
        // The flag tells the store, also while a pass holds every slot.
        _hasRecord.Write(_store->isExistRecord() ? "1" : "0");
        if (!_slots.Take()) {
            WaitRunning(1000);
            continue;
        }
        // The logged-in user's waiting jobs go first, then anybody's.
        std::string user = LoginUser();
        if (_store->get_counts(user) == 0) {
            user.clear();
        }
        SetCurUser(user);
        if ((user.empty() && _store->get_counts(user) == 0) || !_setup.procedure || !_pacing.Due()) {
            _slots.Give();
            WaitRunning(1000);
            continue;
        }
        Log::Info("cur_threads:", _slots.Taken());
        // The task before has given its slot back and is at its end.
        _taskThread.Stop();
        _taskThread.Rearm();
        try {
            _taskThread.Start([this] { RunOneTask(); });
        } catch (const std::system_error&) {
            _slots.Give();
            Log::Info("get record fail:", _slots.Taken());
        }
        WaitRunning(1000);
    }
}

int fileupload::OnTransferProgress(const std::string& path, double sent, double total) {
    if (!GatesOpen(kProgressGateWaitMs)) {
        std::cout << "pause or cancel return" << std::endl;
        return 1;
    }
    if (_control.ListReloading()) {
        return 1;
    }
    // A quick pause holds the transfer where it stands, its connection kept,
    // until it is taken back; a pause, stop or list reload meanwhile ends it.
    bool held = false;
    while (IsQuickPaused(path)) {
        if (!held) {
            std::cout << "Return" << std::endl;
            held = true;
        }
        if (!GatesOpen(kQuickPausePollMs) || _control.ListReloading() ||
            HttpMultiClient::GetInstance().IsStopping(path) || !WaitRunning(kQuickPausePollMs)) {
            return 1;
        }
    }
    if (!_progress.ThumbnailStep()) {
        const int rate = total > 0 ? static_cast<int>(sent / total * 100) : 0;
        ReportProgress(path, rate, static_cast<int>(sent));
    }
    return 0;
}

std::vector<ChunkRecord> fileupload::RbVideoChunks() const {
    std::lock_guard<std::mutex> lock(_storeMutex);
    return _rbVideoChunks;
}

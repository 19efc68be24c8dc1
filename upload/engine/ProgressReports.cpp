#include "upload/engine/ProgressReports.h"

#include <utility>

#include "upload/engine/ProgressTracker.h"

ProgressReports::ProgressReports(std::shared_ptr<ServiceSender> send) : _send(std::move(send)) {}

ProgressReports::~ProgressReports() = default;

void ProgressReports::Begin(const UploadTaskInfo* job, int stage, double audioKB, double videoKB, double textKB) {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _trackers.find(job->path);
    if (found != _trackers.end()) {
        found->second->Advance(*job, stage);
        return;
    }
    auto tracker = std::make_unique<ProgressTracker>(_send, *job, stage, textKB, audioKB, videoKB);
    tracker->ReportStart();
    if (stage != -3) {
        _trackers.emplace(job->path, std::move(tracker));
    }
}

void ProgressReports::End(int status, int code, int timeuse, int totalLength, const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _trackers.find(path);
    if (found != _trackers.end()) {
        found->second->ReportFinal(status, code, timeuse, totalLength, path);
        _trackers.erase(found);
    }
}

void ProgressReports::SetQuiet(const std::string& path, bool quiet) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->SetQuiet(quiet);
    }
}

void ProgressReports::Report(const std::string& path, int curRate, int curchunk) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->ReportProgress(curRate, curchunk);
    }
}

void ProgressReports::RefreshWatchdog(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (const auto found = _trackers.find(path); found != _trackers.end()) {
        found->second->RefreshWatchdog();
    }
}

void ProgressReports::DropOthers(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::erase_if(_trackers, [&path](const auto& entry) { return entry.first != path; });
}

bool ProgressReports::TrackStarted(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _trackers.count(path) != 0;
}

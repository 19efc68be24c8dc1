#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "upload/engine/ServiceSender.h"
#include "upload/store/UploadTaskInfo.h"

class ProgressTracker;

// The progress notices of the lessons being uploaded: a tracker per lesson
// from its first phase to its end, each reporting to the service. While
// the thumbnails are sent, transfers report nothing. Any thread.
class ProgressReports {
public:
    explicit ProgressReports(std::shared_ptr<ServiceSender> send);
    ~ProgressReports();

    // A lesson enters a phase: its tracker is made, and the start notice
    // sent, or the stage of its tracker changes.
    void Begin(const UploadTaskInfo* job, int stage, double audioKB, double videoKB, double textKB);
    // The lesson's upload ends: the final notice unless it was made quiet.
    void End(int status, int code, int timeuse, int totalLength, const std::string& path);
    void SetQuiet(const std::string& path, bool quiet);
    // Bytes of the lesson's running transfer moved (percent, bytes).
    void Report(const std::string& path, int curRate, int curchunk);
    // An answer came for the lesson: its watchdog counts from now.
    void RefreshWatchdog(const std::string& path);
    // Trackers of lessons other than this one are dropped without a notice.
    void DropOthers(const std::string& path);
    // A transfer of the lesson starts: true when it has a tracker to report to.
    bool TrackStarted(const std::string& path);

    // The thumbnails are being sent: their transfers report no progress.
    void SetThumbnailStep(bool on) { _thumbnailStep = on; }
    bool ThumbnailStep() const { return _thumbnailStep; }

private:
    const std::shared_ptr<ServiceSender> _send;
    std::mutex _mutex;
    std::map<std::string, std::unique_ptr<ProgressTracker>> _trackers;  // guarded by _mutex
    std::atomic<bool> _thumbnailStep{false};
};

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/WorkerThreads.h"

// The daily clean-up of old lessons: in every data root of "local.dat",
// course folders (14-digit names) older than UPLOAD_CONFIG "DataKeepDays"
// are deleted; while the root's drive has no more than 1 GiB free, the
// limit is lowered a day at a time, down to one day. Nothing is deleted
// when the keep days are not above 0, and the current course folder, plain
// files and other folders are never touched.

// Whether the drive of `root` has more than 1 GiB free for the user; true
// when that cannot be read (nothing is deleted for a reading that failed).
bool HasEnoughFreeSpace(std::string root);

// One run on the calling thread; `stop` ends it between folders.
void FreeLocalData(const std::function<bool(const std::string&)>& enoughRoom, const std::atomic<bool>& stop);

namespace Poco::Util {
class Timer;
class TimerTask;
}  // namespace Poco::Util

// The runs on a thread of their own, once a day at a time of day: a run
// asked for while one is going is not started twice; Stop ends the
// schedule and joins the running one.
class LocalDataCleanup {
public:
    LocalDataCleanup();
    ~LocalDataCleanup();
    LocalDataCleanup(const LocalDataCleanup&) = delete;
    LocalDataCleanup& operator=(const LocalDataCleanup&) = delete;

    // A run today at that local time of day (at once when it has passed)
    // and every 24 hours after.
    void ScheduleDailyTask(int hour, int minute, int second);
    void StartFreeLocalDataThread();
    void Stop();

private:
    void OnDailyTask(Poco::Util::TimerTask& task);

    std::unique_ptr<Poco::Util::Timer> _dailyTimer;
    std::mutex _mutex;
    platform::WorkerThreads _thread;  // started and stopped under _mutex
    std::atomic<bool> _running{false};
    std::atomic<bool> _stop{false};
};

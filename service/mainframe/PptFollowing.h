#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/WorkerThreads.h"
#include "service/devices/PptBindEvent.h"

class PptEventArgs;

// The main window's part for following the teacher's presentation while a
// lesson is recorded: PPTEventThread starts the slide-show control and
// then, every 200 ms, hands it the oldest queued follow request (the
// recording queues true at its start and resume, false at its pause and
// stop); each slide the presentation reports (on the control's thread)
// becomes a "ppt" line of the course's picture list, and the window hears
// of it (message 3026). The start-up repairs the presentation
// application's registration.
class PptFollowing {
public:
    struct Hooks {
        std::function<std::int64_t()> elapsed;               // recorded milliseconds
        std::function<void(bool exists)> setPptExists;       // the near-duplicate filter
        std::function<void(int followFlag)> postSlideShown;  // message 3026 to the window
        std::function<PptBindEvent::CaptureSettings()> captureSettings;
    };

    explicit PptFollowing(Hooks hooks);
    ~PptFollowing();
    PptFollowing(const PptFollowing&) = delete;
    PptFollowing& operator=(const PptFollowing&) = delete;

    // Subscribes to the PPT event and starts PPTEventThread.
    void Start();
    // Ends and joins the thread, unsubscribes and stops the control.
    void Stop();

    // Queues a follow request for PPTEventThread.
    void QueueFollow(bool follow);
    // Message 2025: the control is asked for the current state at once.
    void QueryCurrentNow();

    void OnPptEvent(const void* sender, PptEventArgs& args);

private:
    void PPTEventThread();

    const Hooks _hooks;
    std::mutex _queueMutex;
    std::deque<bool> _pptQueryQueue;  // guarded by _queueMutex
    bool _stopping = false;           // guarded by _queueMutex
    // A request queued, or the stop: the thread waits for nothing else.
    std::condition_variable _queued;
    bool _subscribed = false;
    platform::WorkerThreads _thread;
};

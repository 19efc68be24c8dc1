#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"
#include "service/devices/VadImageFilter.h"

class RecordStart;
class RecorderHost;
class Recording;
class SessionState;

namespace platform {
class RawInputWatcher;
}

// The main window's part for the lesson's screen pictures: while a lesson
// is recorded, a page or arrow key or a left click (the display's raw
// input, message 1126) restarts timer 3025, so one picture is taken once
// the teacher's input has been quiet for UPLOAD_CONFIG "vadDelayTime";
// "captruescreen" takes one after 500 ms. Each picture goes into the
// course's "vad" folder with its line in "vad/vad.json", and the filter
// thread ("vadFilterPro") then drops near-duplicates. The input watcher
// and the filter thread are the part's own; the rest runs on the UI thread
// (timers, messages) and the UDP receive thread ("captruescreen").
class SlidePictures {
public:
    struct Hooks {
        std::function<void(unsigned ms)> setCaptureTimer;  // timer 3025 of the window
        std::function<void()> killCaptureTimer;
        std::function<void(int message)> postInputNotice;  // message 1126 to the window
    };

    static constexpr unsigned kCaptureScreenDelayMs = 500;

    SlidePictures(SessionState& session, RecorderHost& host, RecordStart& recordStart, Recording& recording,
                  Hooks hooks);
    ~SlidePictures();
    SlidePictures(const SlidePictures&) = delete;
    SlidePictures& operator=(const SlidePictures&) = delete;

    // The input watcher and the filter thread; Stop ends and joins both.
    void Start();
    void Stop();

    // Message 1126: a key code (33, 34, 37-40) or mouse message (513, 514).
    void OnInputNotice(int message);
    // Timer 3025: its end, then the picture.
    void OnCaptureTimer();
    // Message 2026: a picture now, then a pass of the filter.
    void OnCapturePicture();
    // "captruescreen": a picture in 500 ms.
    bool OnCaptureScreen(const UDPEventArgs& args);
    // A slide was shown (message 3026): the filter learns that slides exist.
    void OnSlideShown();
    // Whether a presentation is followed, for the filter.
    void SetPptExists(bool exists) { _filter.SetPptExists(exists); }

    // Takes a picture of the recorded monitor (or area) into the vad folder
    // and appends its line; true when both were written. Only while the
    // recorder records and is not paused.
    bool CaptureVadThumbnail();

    // The course server's picture settings: no pictures at all, and half-size pictures.
    std::atomic<bool> isDecreasePic{false};
    std::atomic<bool> isCompressPic{false};

private:
    void FilterThread();

    SessionState& _session;
    RecorderHost& _host;
    RecordStart& _recordStart;
    Recording& _recording;
    const Hooks _hooks;
    VadImageFilter _filter;

    std::mutex _queueMutex;
    std::deque<int> _imageFilterQueue;  // guarded by _queueMutex: 1 a slide was shown, 0 a picture was taken
    bool _stopping = false;             // guarded by _queueMutex
    std::condition_variable _queued;    // an entry, or the stop: the filter waits for nothing else

    std::unique_ptr<platform::RawInputWatcher> _input;
    platform::WorkerThreads _filterThread;
};

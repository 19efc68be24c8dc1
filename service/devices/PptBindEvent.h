#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "service/events/EventArgs.h"

// What a notice of the slide-show control says, read from its record.
struct PptNotice {
    const void* slide = nullptr;  // the control's slide record, valid during the notice
    bool onShow = false;          // a slide on show whose picture can be saved
    int followFlag = 0;           // the on-show byte as it came
    int index = 0;                // slide index, 0 without a slide record
    int anime = 0;                // animation step
};
PptNotice ReadPptNotice(const PptEventArgs::Notice& notice);

// The service's binding to the slide-show control (Slidewire.h): starts and
// stops it, asks it for the current presentation while the recording
// follows the slides, and turns each of its notices into the slide's
// picture in the course's vad folder and the event hub's PPT event (with
// this object as sender). One object in the process.
class PptBindEvent {
public:
    // The course server's picture settings and the main window's pause of
    // slide pictures, read at each notice.
    struct CaptureSettings {
        bool isDecreasePic = false;  // no slide pictures at all
        bool isCompressPic = false;  // reduced pictures
        bool capturePaused = false;  // the window is finishing an area recording
    };

    static PptBindEvent& Instance();

    bool Init() { return InitControl(); }
    bool UnInit() { return UnInitControl(); }
    bool InitControl();
    bool UnInitControl();
    // Stores whether the recording follows the slides; while it does, the
    // control is asked for the current state.
    void QueryCurrentPpt(bool follow);

    // The control's listener.
    static void OnFunPptMessage(const unsigned char* message);

    // Set before Init.
    void SetCaptureSettings(std::function<CaptureSettings()> settings);

    bool IsInitialised() const { return _initialised; }
    bool IsFollowing() const { return _follow; }

private:
    PptBindEvent() = default;
    void OnMessage(const unsigned char* message);

    std::atomic<bool> _initialised{false};
    std::atomic<bool> _follow{false};
    std::mutex _settingsMutex;
    std::function<CaptureSettings()> _settings;  // guarded by _settingsMutex
};

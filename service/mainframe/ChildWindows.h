#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/window/Messages.h"

class CTimeWnd;
class DiskSpaceUIWnd;
class FocusTransitWnd;
class VolumnAnimationWnd;
class RecordMsgTipWnd;
class SoundCheckUIWnd;
class BACKWINDOW;
class CaptionWnd;

// The main window's small windows, made hidden by InitApp in the order of
// its start-up and closed by the shutdown: the focus hand-over, the
// disk-space warning, the caption background, the recording reminder, the
// caption frame, the volume animation, the countdown and the sound reminder.
// Creation and closing run on the UI thread;
// the posts go from any thread, and skip a window that is not there.
class ChildWindows {
public:
    ChildWindows();
    ~ChildWindows();
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;

    // A window whose layout cannot be built is left out, with a log line.
    // `dpi` chooses the scale of the countdown's hot-key strip.
    void Create(platform::WindowHandle owner, int dpi);
    void Close();
    // The hides of CloseChildWindows.
    void HideForClose();

    // 1626 with the free megabytes.
    bool PostFreeSpaceLow(int freeMegabytes) const;
    // 1263 with the kind (1-5), or 4025 for kind 0 (the microphone is back).
    bool PostRecordRemind(int kind) const;
    // 6034 with 6035, 6036 or 6040.
    bool PostSoundRemind(int kind) const;
    // WM_CLOSE to the sound window: a recording stopped or resumed.
    void CloseSoundCheck() const;
    // 1251 with 1: the slide show gets the foreground back.
    bool PostFocusHandOver() const;

    // The countdown centred in the area (screen coordinates), and its end.
    void ShowCountdown(int x, int y, int width, int height) const;
    void EndCountdown() const;
    // The countdown's marks: the recorder host started, and no ring wanted
    // after the pictures (the recording runs).
    void SetCountdownRecorderStarted() const;
    void SetCountdownNoRing() const;
    // The countdown's tip of a recording hot key (CTimeWnd::SetHotKey).
    void SetHotKey(int kind, const std::string& text, bool ok) const;

    // "volumnAnationStatus": the two digits of "isShow" and "isFullScreen"
    // to the audio-wave program's window "dazadoror", waited for at most
    // kAudioWaveTimeoutMs, so that a program that hangs holds nothing up.
    static constexpr int kAudioWaveTimeoutMs = 2000;
    bool OnVolumeAnimationStatus(const UDPEventArgs& args) const;

private:
    std::unique_ptr<FocusTransitWnd> _focusTransit;
    std::unique_ptr<DiskSpaceUIWnd> _diskSpace;
    std::unique_ptr<BACKWINDOW> _back;
    std::unique_ptr<CaptionWnd> _caption;
    std::unique_ptr<RecordMsgTipWnd> _recordMsgTip;
    std::unique_ptr<SoundCheckUIWnd> _soundCheck;
    std::unique_ptr<VolumnAnimationWnd> _volume;
    std::unique_ptr<CTimeWnd> _countdown;
    platform::WindowHandle _owner = 0;
    std::atomic<platform::WindowHandle> _focusTransitHandle{0};
    std::atomic<platform::WindowHandle> _diskSpaceHandle{0};
    std::atomic<platform::WindowHandle> _recordMsgTipHandle{0};
    std::atomic<platform::WindowHandle> _soundCheckHandle{0};
    std::atomic<platform::WindowHandle> _volumeHandle{0};
    std::atomic<platform::WindowHandle> _countdownHandle{0};
    std::atomic<platform::WindowHandle> _backHandle{0};
    std::atomic<platform::WindowHandle> _captionHandle{0};
};

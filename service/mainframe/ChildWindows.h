#pragma once

#include <atomic>
#include <memory>

#include "platform/window/Messages.h"

class DiskSpaceUIWnd;
class RecordMsgTipWnd;
class SoundCheckUIWnd;

// The main window's small windows, made hidden by InitApp in the order of
// its start-up and closed by the shutdown: the disk-space warning and the
// recording and sound reminders. Creation and closing run on the UI thread;
// the posts go from any thread, and skip a window that is not there.
class ChildWindows {
public:
    ChildWindows();
    ~ChildWindows();
    ChildWindows(const ChildWindows&) = delete;
    ChildWindows& operator=(const ChildWindows&) = delete;

    // A window whose layout cannot be built is left out, with a log line.
    void Create(platform::WindowHandle owner);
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

private:
    std::unique_ptr<DiskSpaceUIWnd> _diskSpace;
    std::unique_ptr<RecordMsgTipWnd> _recordMsgTip;
    std::unique_ptr<SoundCheckUIWnd> _soundCheck;
    std::atomic<platform::WindowHandle> _diskSpaceHandle{0};
    std::atomic<platform::WindowHandle> _recordMsgTipHandle{0};
    std::atomic<platform::WindowHandle> _soundCheckHandle{0};
};

#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Event.h"

// What steers the running transfers: a transfer goes on only while both
// gates are set (the stop gate and the pause gate), the idle event is clear
// while a task runs, a list reload ends the running transfer, and a quick
// pause holds a lesson's transfers where they stand. Any thread.
class TransferControl {
public:
    platform::Event& StopGate() { return _stopGate; }
    platform::Event& PauseGate() { return _pauseGate; }
    platform::Event& IdleEvent() { return _idleEvent; }
    // Both gates set within the time.
    bool GatesOpen(int waitMs);
    // Both gates set: the next transfer may go.
    void OpenGates();

    bool ListReloading() const { return _listReloading; }
    void SetListReloading(bool reloading) { _listReloading = reloading; }

    // 0 pauses the lesson's transfers where they stand, any other value
    // takes one pause back (two pauses need two resumes).
    void QuickPause(std::string path, int pausetype);
    bool IsQuickPaused(const std::string& path) const;

    // The teacher's last control of a lesson (-1: none yet).
    int LastControl() const { return _lastControl; }
    void SetLastControl(int control) { _lastControl = control; }

private:
    platform::Event _stopGate{platform::Event::Reset::Manual, true};
    platform::Event _pauseGate{platform::Event::Reset::Manual, true};
    platform::Event _idleEvent{platform::Event::Reset::Manual, true};
    std::atomic<bool> _listReloading{false};
    mutable std::mutex _quickPauseMutex;
    std::vector<std::string> _quickPaused;  // guarded by _quickPauseMutex
    std::atomic<int> _lastControl{-1};
};

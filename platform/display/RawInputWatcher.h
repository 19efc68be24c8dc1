#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include "platform/Waker.h"
#include "platform/WorkerThreads.h"

struct _XDisplay;

namespace platform {

// Hears the mouse buttons, and when asked the page and arrow keys, of the whole X
// display while it lives (XInput2 raw events on the root window, so input into any
// program counts) and hands each on as the Windows message or key code the programs
// take: 513 left button down, 514 left button up, 516 right button down, 517 right
// button up; 33 Page Up, 34 Page Down, 37 to 40 the left, up, right and down arrows.
// Other buttons and keys are not handed on.
//
// It listens on its own X connection and thread. The events are selected before the
// constructor returns, so no input after it is missed; the destructor stops and joins
// the thread, after which `forward` is never called again. Without an X display or
// its XInput2 extension it logs one line and hands nothing on. When the X server goes
// away the thread ends (DisplayLoss).
class RawInputWatcher {
public:
    using Forward = std::function<void(int message)>;

    static constexpr int kLeftButtonDown = 513;
    static constexpr int kLeftButtonUp = 514;
    static constexpr int kRightButtonDown = 516;
    static constexpr int kRightButtonUp = 517;

    RawInputWatcher(Forward forward, bool withKeys);
    ~RawInputWatcher();
    RawInputWatcher(const RawInputWatcher&) = delete;
    RawInputWatcher& operator=(const RawInputWatcher&) = delete;

private:
    // Opens the connection and selects the raw events; false (logged) when the
    // display or its extension is missing.
    bool listen(bool withKeys);
    void run();
    void handleEvents();

    const Forward forward_;
    _XDisplay* display_ = nullptr;
    int xinputOpcode_ = 0;
    std::atomic<bool> lost_{false};        // the X server went away
    std::optional<platform::Waker> stop_;  // wakes the thread to end
    WorkerThreads thread_;
};

}  // namespace platform

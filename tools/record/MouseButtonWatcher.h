#pragma once

#include <functional>
#include <optional>
#include <thread>

#include "platform/Waker.h"

struct _XDisplay;

namespace record {

// Hears the mouse buttons of the whole X display while it lives (XInput2 raw button
// events on the root window, so clicks into any program count) and hands each on as
// the mouse message the recorder's click effect takes: 513 left button down, 516 right
// button down, 517 right button up. Other buttons and the left button's release are
// not handed on.
//
// It listens on its own X connection and thread. The events are selected before the
// constructor returns, so no click after it is missed; the destructor stops and joins
// the thread, after which `forward` is never called again. Without an X display or
// its XInput2 extension it logs one line and hands nothing on.
class MouseButtonWatcher {
public:
    using Forward = std::function<void(int message)>;

    static constexpr int kLeftButtonDown = 513;
    static constexpr int kRightButtonDown = 516;
    static constexpr int kRightButtonUp = 517;

    explicit MouseButtonWatcher(Forward forward);
    ~MouseButtonWatcher();
    MouseButtonWatcher(const MouseButtonWatcher&) = delete;
    MouseButtonWatcher& operator=(const MouseButtonWatcher&) = delete;

private:
    // Opens the connection and selects the raw button events; false (logged) when the
    // display or its extension is missing.
    bool listen();
    void run();
    void handleEvents();

    const Forward forward_;
    _XDisplay* display_ = nullptr;
    int xinputOpcode_ = 0;
    std::optional<platform::Waker> stop_;  // wakes the thread to end
    std::thread thread_;
};

}  // namespace record

#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Waker.h"
#include "platform/WorkerThreads.h"

struct xcb_connection_t;

namespace platform {

// System-wide hot keys (RegisterHotKey): a key with modifiers, grabbed on
// the X display's root window so that it reaches us whichever program has
// the focus, is handed on as its id (the window then gets WM_HOTKEY).
//
// Keys are Windows virtual-key codes: the letters and digits, F1 to F24, the
// keypad digits and the space bar. A key is pressed with exactly its
// modifiers; Caps Lock and Num Lock do not count. Registering fails when
// another program (or another id of ours) holds the combination.
//
// The display is opened at the first registration, with a thread of its own
// that reads the key presses; the destructor stops and joins it, after which
// `pressed` is never called again. Without an X display every registration
// fails with a log line. Any thread may register and unregister.
class HotKeys {
public:
    // The modifiers of RegisterHotKey.
    static constexpr unsigned kModAlt = 0x1;
    static constexpr unsigned kModControl = 0x2;
    static constexpr unsigned kModShift = 0x4;

    using Pressed = std::function<void(int id)>;

    explicit HotKeys(Pressed pressed);
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // Grabs the key for `id`, after giving up what `id` held before; false
    // (logged) when the key is unknown or held elsewhere.
    bool registerKey(int id, unsigned modifiers, int virtualKey);
    // False when `id` held nothing.
    bool unregisterKey(int id);

private:
    struct Grab {
        unsigned char keycode = 0;
        unsigned short modifiers = 0;  // X modifier mask
    };

    // Opens the display and starts the reader; false (logged) without one.
    bool connect();
    // Grabs the key on every lock state, or none of them.
    bool grab(int id, unsigned modifiers, int virtualKey);
    void run();
    void ungrab(const Grab& grab);

    const Pressed pressed_;
    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;  // set once by connect(), under mutex_
    bool connectFailed_ = false;              // guarded by mutex_
    unsigned root_ = 0;
    std::map<int, Grab> grabs_;  // guarded by mutex_
    std::atomic<bool> stopping_{false};
    std::optional<Waker> stop_;  // wakes the reader: to end, or to read the queue
    WorkerThreads thread_;
};

}  // namespace platform

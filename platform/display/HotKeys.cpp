#include "platform/display/HotKeys.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/DebugOutput.h"

namespace platform {
namespace {

void Log(const std::string& text) { platform::DebugOutput::write("hot keys: " + text); }

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The modifiers that decide a hot key; the lock keys are left out.
constexpr unsigned short kDecidingModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock (Mod2 on every usual keyboard map): a key is
// grabbed with each of their four states, so that they do not count.
constexpr unsigned short kLockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The X keysym of a virtual-key code, 0 for keys we do not grab.
xcb_keysym_t KeysymOf(int virtualKey) {
    if (virtualKey >= '0' && virtualKey <= '9') return static_cast<xcb_keysym_t>(virtualKey);
    if (virtualKey >= 'A' && virtualKey <= 'Z') return static_cast<xcb_keysym_t>(virtualKey - 'A' + 'a');
    if (virtualKey >= 0x70 && virtualKey <= 0x87) return static_cast<xcb_keysym_t>(0xffbe + virtualKey - 0x70);  // F1..
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return static_cast<xcb_keysym_t>(0xffb0 + virtualKey - 0x60);  // keypad
    if (virtualKey == 0x20) return 0x20;                               // space
    return 0;
}

unsigned short XModifiersOf(unsigned modifiers) {
    unsigned short mask = 0;
    if (modifiers & HotKeys::kModAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & HotKeys::kModControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & HotKeys::kModShift) mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

// The first key code whose map holds the keysym; 0 when none does.
unsigned char KeycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    XcbReply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int column = 0; column < perCode; ++column) {
            if (syms[code * perCode + column] == keysym) return static_cast<unsigned char>(setup->min_keycode + code);
        }
    }
    return 0;
}

}  // namespace

HotKeys::HotKeys(Pressed pressed) : pressed_(std::move(pressed)) {}

HotKeys::~HotKeys() {
    if (stop_) {
        stopping_ = true;
        stop_->signal();
        thread_.Stop();
    }
    if (connection_ != nullptr) xcb_disconnect(connection_);
}

bool HotKeys::connect() {
    if (connection_ != nullptr) return true;
    if (connectFailed_) return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        Log("no hot keys: no X display");
        connectFailed_ = true;
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        Log("no hot keys: the X display has no such screen");
        connectFailed_ = true;
        return false;
    }
    root_ = screens.data->root;
    try {
        stop_.emplace();
    } catch (const std::system_error& e) {
        xcb_disconnect(connection);
        Log("no hot keys: no eventfd (errno " + std::to_string(e.code().value()) + ")");
        connectFailed_ = true;
        return false;
    }
    connection_ = connection;
    thread_.Start([this] { run(); });
    return true;
}

bool HotKeys::registerKey(int id, unsigned modifiers, int virtualKey) {
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        if (!connect()) return false;
        if (auto held = grabs_.find(id); held != grabs_.end()) {
            ungrab(held->second);
            grabs_.erase(held);
        }
        ok = grab(id, modifiers, virtualKey);
    }
    // Waiting for the server's answers may have read key presses off the
    // connection into its queue: the reader takes them from there.
    stop_->signal();
    return ok;
}

bool HotKeys::grab(int id, unsigned modifiers, int virtualKey) {
    const xcb_keysym_t keysym = KeysymOf(virtualKey);
    const unsigned char keycode = keysym == 0 ? 0 : KeycodeOf(connection_, keysym);
    if (keycode == 0) {
        Log("key " + std::to_string(virtualKey) + " not registered: the keyboard has no such key");
        return false;
    }
    const Grab wanted{keycode, XModifiersOf(modifiers)};
    for (const auto& [otherId, other] : grabs_) {
        if (other.keycode == wanted.keycode && other.modifiers == wanted.modifiers) {
            Log("key " + std::to_string(virtualKey) + " not registered: hot key " + std::to_string(otherId) +
                " holds it");
            return false;
        }
    }
    std::vector<unsigned short> taken;
    for (const unsigned short lock : kLockStates) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(connection_, 1, root_, static_cast<uint16_t>(wanted.modifiers | lock), wanted.keycode,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(connection_, cookie)}) {
            for (const unsigned short held : taken) {
                xcb_ungrab_key(connection_, wanted.keycode, root_, static_cast<uint16_t>(wanted.modifiers | held));
            }
            xcb_flush(connection_);
            Log("key " + std::to_string(virtualKey) + " not registered: another program holds it");
            return false;
        }
        taken.push_back(lock);
    }
    grabs_[id] = wanted;
    return true;
}

bool HotKeys::unregisterKey(int id) {
    std::lock_guard lock(mutex_);
    auto held = grabs_.find(id);
    if (held == grabs_.end()) return false;
    ungrab(held->second);
    grabs_.erase(held);
    return true;
}

void HotKeys::ungrab(const Grab& grab) {
    for (const unsigned short lock : kLockStates) {
        xcb_ungrab_key(connection_, grab.keycode, root_, static_cast<uint16_t>(grab.modifiers | lock));
    }
    xcb_flush(connection_);
}

void HotKeys::run() {
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stop_->fd(), POLLIN, 0}};
    while (!stopping_) {
        while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
            if ((event->response_type & 0x7f) != XCB_KEY_PRESS) continue;
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            std::optional<int> id;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [heldId, grab] : grabs_) {
                    if (grab.keycode == press->detail && grab.modifiers == (press->state & kDecidingModifiers)) {
                        id = heldId;
                    }
                }
            }
            if (id) pressed_(*id);
        }
        if (xcb_connection_has_error(connection_)) {
            Log("hot keys end: the X connection broke");
            return;
        }
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            Log("hot keys end: poll failed (errno " + std::to_string(errno) + ")");
            return;
        }
        if (fds[1].revents & POLLIN) stop_->drain();
    }
}

}  // namespace platform

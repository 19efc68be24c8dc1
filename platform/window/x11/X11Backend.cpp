#include "platform/window/x11/X11Backend.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window/x11/X11Clipboard.h"
#include "platform/window/x11/X11Connection.h"
#include "platform/window/x11/X11Window.h"

namespace platform::x11 {

X11Backend& X11Backend::instance() {
    static X11Backend backend;
    return backend;
}

X11Backend::X11Backend() : _pid(::getpid()) {}

std::shared_ptr<X11Connection> X11Backend::connection() {
    if (_connection && _connection->alive()) return _connection;
    const char* display = std::getenv("DISPLAY");
    const std::string name = display == nullptr ? "" : display;
    if (name.empty() || name == _unreachable) return nullptr;
    _connection = X11Connection::open(name);
    if (!_connection) _unreachable = name;
    return _connection;
}

std::unique_ptr<NativeWindow> X11Backend::createWindow(const NativeLook& look, const WindowPlacement& placement,
                                                       NativeEventSink sink) {
    // A forked child has neither the connection's thread nor a right to
    // its requests.
    if (::getpid() != _pid) return nullptr;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11Connection> lost;  // let go outside the lock: its thread may still want it
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_connection && !_connection->alive()) lost = std::move(_connection);
        connection = this->connection();
    }
    lost.reset();
    if (!connection) return nullptr;
    auto window = std::make_unique<X11Window>(connection, *this, look, std::move(sink));
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _windows.push_back(window.get());
    }
    (void)placement;  // the window follows its first place() call
    return window;
}

std::shared_ptr<X11Connection> X11Backend::liveConnection() {
    if (::getpid() != _pid) return nullptr;
    std::lock_guard<std::mutex> lock(_mutex);
    return _connection && _connection->alive() ? _connection : nullptr;
}

void X11Backend::setClipboardText(const std::string& text) {
    if (auto connection = liveConnection()) {
        connection->clipboard().set(text);
    } else {
        WindowBackend::setClipboardText(text);
    }
}

std::optional<std::string> X11Backend::clipboardText() {
    if (auto connection = liveConnection()) return connection->clipboard().text();
    return WindowBackend::clipboardText();
}

void X11Backend::remove(X11Window* window) {
    std::lock_guard<std::mutex> lock(_mutex);
    _windows.erase(std::remove(_windows.begin(), _windows.end(), window), _windows.end());
}

bool X11Backend::isRequestedTop(const X11Window* window, std::uint16_t seenAt) {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto since = static_cast<std::uint16_t>(_restackSequence - seenAt);
    return window == _requestedTop || (since != 0 && since < 0x8000);
}

void X11Backend::restack() {
    std::lock_guard<std::mutex> lock(_mutex);
    struct Shown {
        WindowPlacement placement;
        bool menu;
        X11Window* window;
    };
    std::vector<Shown> shown;
    for (X11Window* window : _windows) {
        WindowPlacement placement;
        if (window->shownPlacement(placement)) shown.push_back({placement, window->isMenu(), window});
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
        return a.menu != b.menu ? a.menu : a.placement.above(b.placement);
    });
    X11Window* above = nullptr;
    for (const auto& [placement, menu, window] : shown) {
        _restackSequence = window->stackBelow(above);
        above = window;
    }
    _requestedTop = shown.empty() ? nullptr : shown.front().window;
}

}  // namespace platform::x11

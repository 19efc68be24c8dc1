#include "platform/display/DisplayLoss.h"

#include <X11/Xlib.h>

#include <mutex>

#include "platform/DebugOutput.h"

namespace platform {
namespace {

std::mutex g_handlerLock;
std::function<void()> g_handler;  // guarded by g_handlerLock
bool g_told = false;              // guarded by g_handlerLock

// Xlib's own I/O error handler ends the process itself; this one only
// returns, and Xlib then calls the connection's exit handler.
int NoteIOError(Display*) { return 0; }

// Called by Xlib after its I/O error handler, in place of exit(): the
// connection stays marked broken and the call that met the break returns.
void MarkLost(Display*, void* lost) {
    if (lost != nullptr) static_cast<std::atomic<bool>*>(lost)->store(true);
    std::function<void()> handler;
    {
        std::lock_guard lock(g_handlerLock);
        if (g_told) return;
        g_told = true;
        handler = g_handler;
    }
    DebugOutput::write("display: the X server is gone");
    if (handler) handler();
}

}  // namespace

void DisplayLoss::watch(Display* display, std::atomic<bool>* lost) {
    static std::once_flag once;
    std::call_once(once, [] { XSetIOErrorHandler(NoteIOError); });
    XSetIOErrorExitHandler(display, MarkLost, lost);
}

void DisplayLoss::setHandler(std::function<void()> handler) {
    std::lock_guard lock(g_handlerLock);
    g_handler = std::move(handler);
}

}  // namespace platform

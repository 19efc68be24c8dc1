#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "platform/window/Messages.h"
#include "platform/window/WindowInfo.h"

namespace platform {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
};

// A window: a class name, a title and a handler of messages, owned by the
// thread that created it, whose loop runs the handler. Other threads and
// other processes of the user find it by class or title and post or send it
// messages; WM_COPYDATA carries an id and bytes across processes.
//
// Nothing is drawn: a window keeps its visibility and placement as state, so
// that the windows built on it are complete for the drawing that comes later.
//
// A derived class overrides handleMessage and passes what it does not handle
// to defaultHandling, whose WM_CLOSE destroys the window (which ends a modal
// run). destroy() belongs to the owning thread; a window that still exists
// when its object goes is removed without further messages.
class Window {
public:
    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window on the calling thread, findable at once from this
    // and other processes, then sends it WM_CREATE. Throws std::logic_error
    // when the object already has a window.
    void create(const std::string& className, const std::string& title, WindowHandle owner = 0);
    // WM_DESTROY, then the window is gone (its timers too), then
    // WM_NCDESTROY and onFinalMessage, which may delete the object.
    void destroy();

    bool exists() const { return _handle.load() != 0; }
    WindowHandle handle() const { return _handle.load(); }
    WindowHandle ownerWindow() const { return _owner; }
    const std::string& className() const { return _className; }
    std::string title() const;
    void setTitle(const std::string& title);
    ThreadId threadId() const { return _thread; }

    // Visibility and placement (thread-safe state).
    void show(bool visible = true);
    bool isVisible() const { return _visible.load(); }
    Rect rect() const;
    void setRect(const Rect& rect);

    // Timers of this window: WM_TIMER with wParam = id on the owning thread.
    void setTimer(TimerId id, unsigned periodMs);
    bool killTimer(TimerId id);

    bool post(MessageId id, WParam wParam = 0, LParam lParam = 0) const;
    LResult send(MessageId id, WParam wParam = 0, LParam lParam = 0) const;
    // DuiLib's Close: posts WM_CLOSE with the code that a modal run returns.
    void close(int code = 0) const { post(WM_CLOSE, static_cast<WParam>(code)); }

    // Shows the window and runs the calling (owning) thread's loop until the
    // window is gone. Returns the wParam of the last WM_CLOSE it was given
    // (0 when none). A WM_QUIT ends the run too and is posted again for the
    // loop around it.
    int showModal();

    // FindWindow over all windows of the user, this process's first: by
    // class, by title, or by both. 0 when there is none.
    static WindowHandle findByClass(std::string_view className);
    static WindowHandle findByTitle(std::string_view title);
    static WindowHandle find(std::string_view className, std::string_view title);
    // Every window of the user: this process's in creation order, then the
    // other processes' by handle. Windows of dead processes are not listed.
    static std::vector<WindowInfo> list();
    static bool isWindow(WindowHandle handle);

    // PostMessage to any window. A window of another process takes plain
    // numbers only (no pointers, no payloads, no WM_COPYDATA).
    static bool postMessage(WindowHandle window, MessageId id, WParam wParam = 0, LParam lParam = 0);
    // Posts `payload` with the message (wParam points at it) to a window of
    // this process; the window's thread owns it once the post succeeded and
    // frees it after the message was handled. On failure it stays with the
    // caller.
    template <class T>
    static bool postPayload(WindowHandle window, MessageId id, std::unique_ptr<T>& payload, LParam lParam = 0) {
        auto queue = QueueOf(window);
        return queue && queue->postPayload(window, id, payload, lParam);
    }
    // SendMessage to any window: waits for the handler's result. The waiting
    // thread goes on handling messages sent to its own windows. A window of
    // another process takes plain numbers and WM_COPYDATA (lParam points at a
    // CopyData); there a negative time-out means kCrossProcessSendTimeoutMs.
    // In this process a message that the handler already took is always
    // waited for, since it may read the sender's data.
    static SendResult sendMessage(WindowHandle window, MessageId id, WParam wParam = 0, LParam lParam = 0,
                                  int timeoutMs = kWaitForever);
    // WM_COPYDATA with `from` (the sending window, or 0) in wParam.
    static SendResult sendCopyData(WindowHandle window, WindowHandle from, WParam id, std::string_view bytes,
                                   int timeoutMs = kWaitForever);

protected:
    virtual LResult handleMessage(MessageId id, WParam wParam, LParam lParam);
    LResult defaultHandling(MessageId id, WParam wParam, LParam lParam);
    // The last call for a window, after it is gone.
    virtual void onFinalMessage() {}

private:
    friend class MessageQueue;

    static std::shared_ptr<MessageQueue> QueueOf(WindowHandle window);
    LResult deliver(const Message& message);
    void unregister();

    std::atomic<WindowHandle> _handle{0};
    WindowHandle _owner = 0;
    ThreadId _thread = 0;
    std::string _className;
    std::atomic<bool> _visible{false};
    std::atomic<int> _closeCode{0};
    mutable std::mutex _stateMutex;
    std::string _title;  // guarded by _stateMutex
    Rect _rect;          // guarded by _stateMutex
};

}  // namespace platform

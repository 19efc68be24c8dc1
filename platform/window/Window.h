#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/MessageQueue.h"
#include "platform/window/Messages.h"
#include "platform/window/NativeWindow.h"
#include "platform/window/PaintTarget.h"
#include "platform/window/WindowInfo.h"
#include "platform/window/WindowPlacement.h"

namespace Json {
class Value;
}

namespace platform {

class SentMessage;
class WindowDisplay;
struct PositionChange;

// What another thread or process may do to a window's place in the stack
// and its showing. (Its place and band go by positionWindow.)
enum class Arrangement : char { Foreground = 'f', Hide = 'h' };

// A window: a class name, a title and a handler of messages, owned by the
// thread that created it, whose loop runs the handler. Other threads and
// other processes of the user find it by class or title and post or send it
// messages; WM_COPYDATA carries an id and bytes across processes.
//
// A window keeps its visibility, placement and z-order as state, the one
// truth about it. Tools and tests read that state, and the window's
// controls, from any process of the user (dumpOf, placementOf, zOrder) and
// click its controls by name (clickOn). Where the process has a display
// (WindowBackend), a window shown for the first time gets a native window
// that follows that state, shows what paint draws and feeds the pointer to
// the handler as mouse messages; without one the state is all there is.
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
    // How a window manager is to treat the window, whether it has a button
    // in the task bar, and the pointer's shape over it. Best set before the
    // first show.
    void setRole(WindowRole role);
    WindowRole role() const;
    void setTaskbarButton(bool shown);
    // SetLayeredWindowAttributes with LWA_ALPHA: the whole window's opacity.
    void setOpacity(std::uint8_t alpha);
    void setCursor(PointerShape shape);
    // SetCaretPos for the input method: where the text being composed is
    // shown (nullopt: no field takes the keys).
    void setTextSpot(const std::optional<TextSpot>& spot);

    // Visibility, placement and z-order (thread-safe state). A new window
    // lies on top of the windows that are not topmost.
    void show(bool visible = true);
    bool isVisible() const { return _placement->get().visible; }
    Rect rect() const { return _placement->get().rect; }
    void setRect(const Rect& rect);
    // HWND_TOPMOST and HWND_NOTOPMOST: moves the window into that band, on
    // top of it.
    void setTopmost(bool topmost);
    bool isTopmost() const { return _placement->get().topmost; }
    // HWND_TOP: on top of the windows of its band.
    void bringToTop();
    // SetForegroundWindow: on top of its band, and the focus is its own
    // while it is shown and no other window is activated after it.
    void activate();
    // setRect and setPosition on the owning thread first send the window
    // WM_WINDOWPOSCHANGING (wParam: the Rect it is to get, which the handler
    // may change).
    //
    // SetWindowPos on the owning thread: the place, size and stacking that
    // `change` asks for, then WM_WINDOWPOSCHANGED when any of them changed,
    // WM_MOVE (lParam: the point) when the place did and WM_SIZE (lParam:
    // width and height) when the size did. The focus stays where it is.
    void setPosition(const PositionChange& change);
    WindowPlacement placement() const { return _placement->get(); }

    // Marks a client rectangle to be painted again (on the owning thread).
    // Marks are merged; the paint runs once per turn of the window's loop
    // (WM_PAINT, after its posted messages and before its timers), and only
    // while the window is shown on a display.
    void invalidate(const Rect& area);
    void invalidateAll();

    // The window as JSON: {"window": {"class", "title", "visible",
    // "topmost", "x", "y", "width", "height"}} and what a derived window
    // adds (its controls). Called on the window's thread.
    std::string dumpState() const;
    // A click on the control of that name, on the window's thread. False
    // when there is no such control to click; a plain window has none.
    virtual bool click(const std::string& controlName);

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
    // loop around it. Shown as Windows shows it, the window takes the focus;
    // without `takeFocus` the focus stays where it is.
    int showModal(bool takeFocus = true);
    // The same loop for a window that stays hidden until it shows itself.
    int runModal();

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

    // For tools and tests, on any window of the user: dumpState() and
    // click() run on the window's thread and are waited for up to the
    // time-out; the placement is answered without that thread. `clicked`
    // tells whether the window had the control to click.
    static SendStatus dumpOf(WindowHandle window, std::string& json, int timeoutMs = kCrossProcessSendTimeoutMs);
    static SendStatus clickOn(WindowHandle window, const std::string& controlName, bool& clicked,
                              int timeoutMs = kCrossProcessSendTimeoutMs);
    static SendStatus placementOf(WindowHandle window, WindowPlacement& placement,
                                  int timeoutMs = kCrossProcessSendTimeoutMs);
    // SetWindowPos on any window of the user: setPosition, run on the
    // window's thread and waited for up to the time-out.
    static SendStatus positionWindow(WindowHandle window, const PositionChange& change,
                                     int timeoutMs = kCrossProcessSendTimeoutMs);
    // Every window of the user from the top of the z-order down (EnumWindows'
    // order); windows that do not answer are left out.
    static std::vector<WindowHandle> zOrder();
    // GetForegroundWindow: the shown window of the user activated last; 0
    // when none is.
    static WindowHandle foreground();
    // SetForegroundWindow and SetWindowPos(HWND_TOPMOST / HWND_NOTOPMOST,
    // without moving or sizing) on any window of the user, done on the
    // window's thread and waited for up to the time-out.
    static SendStatus setForegroundOf(WindowHandle window, int timeoutMs = kCrossProcessSendTimeoutMs);
    static SendStatus setTopmostOf(WindowHandle window, bool topmost, int timeoutMs = kCrossProcessSendTimeoutMs);
    // ShowWindow(SW_HIDE) on any window of the user, done on the window's
    // thread and waited for up to the time-out.
    static SendStatus hideOf(WindowHandle window, int timeoutMs = kCrossProcessSendTimeoutMs);

protected:
    virtual LResult handleMessage(MessageId id, WParam wParam, LParam lParam);
    LResult defaultHandling(MessageId id, WParam wParam, LParam lParam);
    // Paints the client rectangle `dirty` into `target`, which covers the
    // whole client area; what lies outside `dirty` must be left alone. On
    // the owning thread. The default paints nothing.
    virtual void paint(const PaintTarget& target, const Rect& dirty);
    // True when a press of the left button at this client point is to move
    // the window (its caption), as WM_NCHITTEST's HTCAPTION. On the owning
    // thread.
    virtual bool isCaption(int x, int y) const {
        (void)x;
        (void)y;
        return false;
    }
    // GetMessageTime for the message being handled, in milliseconds: the
    // display's time of the pointer event it came from, else the tick count
    // when it is handled. Only differences within one gesture mean anything.
    std::uint32_t messageTime() const;
    // The last call for a window, after it is gone.
    virtual void onFinalMessage() {}
    // After the window was raised (to the top of its band), on the thread
    // that raised it: what must stay above it is raised here.
    virtual void onRaised() {}
    // Fills the dump; the base gives "window" (with its running timers,
    // id: period), a derived window adds its own members after calling it.
    virtual void describe(Json::Value& state) const;

    // The object that the message being handled hands over in wParam: its
    // payload when it was posted with one, or what wParam points at when it
    // was sent from this process. Null for a message from another process or
    // one posted with a bare number, so that no number passes for a pointer.
    // The type is the one the message's number stands for.
    template <class T>
    T* handedOver() const {
        if (_handling == nullptr) return nullptr;
        if (_handling->payload) return static_cast<T*>(_handling->payload.get());
        if (_handling->origin == MessageOrigin::Sent) return reinterpret_cast<T*>(_handling->wParam);
        return nullptr;
    }

private:
    friend class MessageQueue;
    friend class WindowDisplay;

    static std::shared_ptr<MessageQueue> QueueOf(WindowHandle window);
    // Hands a sent message or task to a window of this process and waits
    // for it as sendMessage says.
    static SendResult SendLocal(const std::shared_ptr<SentMessage>& sent, int timeoutMs);
    static SendResult RunLocal(WindowHandle window, std::function<LResult(Window&, std::string&)> task,
                               std::string& answer, int timeoutMs);
    static SendStatus Arrange(WindowHandle window, Arrangement how, int timeoutMs);
    LResult deliver(const Message& message);
    // A sent message or task taken from the queue, on this window's thread.
    LResult handleSent(SentMessage& sent);
    void raise(bool topmost);
    void unregister();
    // WM_WINDOWPOSCHANGING with the place the window is to get, when called
    // on the owning thread.
    void askPlacement(Rect& place);

    std::atomic<WindowHandle> _handle{0};
    WindowHandle _owner = 0;
    ThreadId _thread = 0;
    std::string _className;
    std::atomic<int> _closeCode{0};
    const std::shared_ptr<PlacementCell> _placement;
    mutable std::mutex _stateMutex;
    std::string _title;                       // guarded by _stateMutex
    const Message* _handling = nullptr;       // the owning thread's message in its handler
    std::optional<std::uint32_t> _inputTime;  // owning thread: the display event's time while it is handled
    const std::unique_ptr<WindowDisplay> _display;
};

}  // namespace platform

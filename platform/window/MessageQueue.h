#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Waker.h"
#include "platform/window/Messages.h"

namespace platform {

class SentMessage;

// The message queue of one UI thread: posted messages in FIFO order, messages
// sent by other threads and processes (served before posted ones, and also
// while the thread itself waits in a send), timers, and the quit request.
//
// A thread has a queue once it called current() (directly or by creating a
// window); posting to a thread without one fails, as on Windows. The queue
// closes when its thread ends. Posting, timers and quit are thread-safe; the
// loop functions (getMessage, peekMessage, dispatch, run) belong to the
// owning thread.
class MessageQueue {
public:
    // The calling thread's queue, made on first use.
    static MessageQueue& current();
    // The calling thread's queue when it has one.
    static std::shared_ptr<MessageQueue> currentIfAny();
    // The queue of a thread of this process, when it has one.
    static std::shared_ptr<MessageQueue> ofThread(ThreadId thread);
    static ThreadId currentThreadId();

    // PostThreadMessage: false when the thread has no queue (or it closed).
    static bool postToThread(ThreadId thread, MessageId id, WParam wParam, LParam lParam);

    // Posts `payload` with the message (wParam points at it). On success the
    // receiving thread owns it: it lives until that message has been handled.
    // On failure it stays with the caller.
    template <class T>
    static bool postPayloadToThread(ThreadId thread, MessageId id, std::unique_ptr<T>& payload, LParam lParam = 0) {
        auto queue = ofThread(thread);
        return queue && queue->postPayload(0, id, payload, lParam);
    }

    explicit MessageQueue(ThreadId owner);
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    ThreadId threadId() const { return _owner; }

    // Waits for the next message: sent messages are handled on the way,
    // then posted ones come in order, then the quit request, then the
    // paints asked for (WM_PAINT, one per window), then due timers
    // (WM_TIMER, wParam = timer id). False for WM_QUIT, whose
    // wParam holds the exit code.
    bool getMessage(Message& out);
    // Takes the next message without waiting; false when there is none.
    bool peekMessage(Message& out);
    // Calls the handler of the message's window (on this thread). Thread
    // messages and messages of windows that are gone answer 0.
    LResult dispatch(const Message& message);
    // getMessage and dispatch until WM_QUIT; returns its exit code.
    int run();
    // Waits for messages until `stop` holds (checked whenever the queue
    // wakes) or WM_QUIT comes; messages are dispatched on the way. Returns
    // false when it was WM_QUIT, with the exit code in `quitCode`.
    bool runUntil(const std::function<bool()>& stop, int& quitCode);

    // PostQuitMessage: the loop gets WM_QUIT once the posted messages
    // before it are taken.
    void postQuit(int exitCode);
    bool post(Message message) { return postAdopting(std::move(message), {}); }
    template <class T>
    bool postPayload(WindowHandle window, MessageId id, std::unique_ptr<T>& payload, LParam lParam) {
        const auto wParam = reinterpret_cast<WParam>(payload.get());
        return postAdopting(Message{window, id, wParam, lParam, nullptr}, [&payload] { return HandOver(payload); });
    }

    // SetTimer: (re)starts the timer `id` of `window` (0: a thread timer)
    // with the period; setting an id again replaces the earlier timer.
    void setTimer(WindowHandle window, TimerId id, unsigned periodMs);
    // KillTimer: false when there was no such timer.
    bool killTimer(WindowHandle window, TimerId id);
    void killTimersOf(WindowHandle window);
    // The running timers of `window`: id and period.
    std::vector<std::pair<TimerId, unsigned>> timersOf(WindowHandle window) const;

    // Asks for one WM_PAINT of `window`, served once no posted message
    // waits; asking again before it is served adds nothing.
    void requestPaint(WindowHandle window);

    // For the window layer: a message sent by another thread or process.
    bool pushSent(std::shared_ptr<SentMessage> sent);
    // Handles the sent messages waiting now (owning thread only).
    void serveSent();
    const std::shared_ptr<Waker>& waker() const { return _waker; }
    // Wakes a waiting loop so that it looks at its stop condition again.
    void wake() { _waker->signal(); }
    // Refuses further messages; pending sends end with NoWindow.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        unsigned periodMs;
        Clock::time_point due;
    };
    enum class Fetch { Got, Quit, Nothing };

    static void NextPeriod(Timer& timer, Clock::time_point now);

    // The one place where a heap payload changes hands.
    template <class T>
    static std::shared_ptr<void> HandOver(std::unique_ptr<T>& payload) {
        return std::shared_ptr<void>(payload.release(), [](void* p) { delete static_cast<T*>(p); });
    }
    // Queues the message; `adopt` (when given) takes the payload over only
    // once the queue accepted the message.
    bool postAdopting(Message message, const std::function<std::shared_ptr<void>()>& adopt);
    Fetch fetch(Message& out, bool block, const std::function<bool()>* stop);

    const ThreadId _owner;
    const std::shared_ptr<Waker> _waker;
    mutable std::mutex _mutex;
    std::deque<Message> _posted;                                // guarded by _mutex
    std::deque<std::shared_ptr<SentMessage>> _sent;             // guarded by _mutex
    std::map<std::pair<WindowHandle, TimerId>, Timer> _timers;  // guarded by _mutex
    std::vector<WindowHandle> _paints;                          // guarded by _mutex
    bool _quitPending = false;                                  // guarded by _mutex
    int _quitCode = 0;                                          // guarded by _mutex
    bool _closed = false;                                       // guarded by _mutex
};

}  // namespace platform

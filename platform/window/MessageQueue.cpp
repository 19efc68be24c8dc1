#include "platform/window/MessageQueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "platform/window/SentMessage.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRegistry.h"

namespace platform {
namespace {

// Queues by thread, for posts to a thread id. Entries go when their thread
// ends; a weak pointer never keeps a queue alive.
class QueueTable {
public:
    static QueueTable& instance() {
        static QueueTable table;
        return table;
    }

    void add(ThreadId thread, const std::shared_ptr<MessageQueue>& queue) {
        std::lock_guard<std::mutex> lock(_mutex);
        _queues[thread] = queue;
    }

    void remove(ThreadId thread, const MessageQueue* queue) {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _queues.find(thread);
        if (it != _queues.end() && (it->second.expired() || it->second.lock().get() == queue)) {
            _queues.erase(it);
        }
    }

    std::shared_ptr<MessageQueue> find(ThreadId thread) {
        std::lock_guard<std::mutex> lock(_mutex);
        auto it = _queues.find(thread);
        return it == _queues.end() ? nullptr : it->second.lock();
    }

private:
    std::mutex _mutex;
    std::unordered_map<ThreadId, std::weak_ptr<MessageQueue>> _queues;  // guarded by _mutex
};

// Owns the calling thread's queue and closes it when the thread ends. A
// forked child inherits the parent thread's holder but not its queue: the
// queue's descriptors and waiters belong to the parent.
struct ThreadQueueHolder {
    std::shared_ptr<MessageQueue> queue;
    pid_t pid = 0;

    ~ThreadQueueHolder() {
        if (queue && pid == ::getpid()) {
            queue->close();
            QueueTable::instance().remove(queue->threadId(), queue.get());
        }
    }
};

thread_local ThreadQueueHolder t_holder;

}  // namespace

ThreadId MessageQueue::currentThreadId() {
    thread_local const ThreadId id = static_cast<ThreadId>(::syscall(SYS_gettid));
    return id;
}

MessageQueue& MessageQueue::current() {
    if (!t_holder.queue || t_holder.pid != ::getpid()) {
        // Make sure the queue table outlives every thread's holder.
        QueueTable& table = QueueTable::instance();
        t_holder.queue = std::make_shared<MessageQueue>(currentThreadId());
        t_holder.pid = ::getpid();
        table.add(currentThreadId(), t_holder.queue);
    }
    return *t_holder.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::currentIfAny() {
    if (t_holder.pid != ::getpid()) {
        return nullptr;
    }
    return t_holder.queue;
}

std::shared_ptr<MessageQueue> MessageQueue::ofThread(ThreadId thread) { return QueueTable::instance().find(thread); }

bool MessageQueue::postToThread(ThreadId thread, MessageId id, WParam wParam, LParam lParam) {
    auto queue = ofThread(thread);
    return queue && queue->post(Message{0, id, wParam, lParam, nullptr});
}

MessageQueue::MessageQueue(ThreadId owner) : _owner(owner), _waker(std::make_shared<Waker>()) {}

MessageQueue::~MessageQueue() { close(); }

bool MessageQueue::postAdopting(Message message, const std::function<std::shared_ptr<void>()>& adopt) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) {
            return false;
        }
        if (adopt) {
            message.payload = adopt();
        }
        _posted.push_back(std::move(message));
    }
    _waker->signal();
    return true;
}

bool MessageQueue::pushSent(std::shared_ptr<SentMessage> sent) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed) {
            return false;
        }
        _sent.push_back(std::move(sent));
    }
    _waker->signal();
    return true;
}

void MessageQueue::postQuit(int exitCode) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quitPending = true;
        _quitCode = exitCode;
    }
    _waker->signal();
}

void MessageQueue::requestPaint(WindowHandle window) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_closed || std::find(_paints.begin(), _paints.end(), window) != _paints.end()) {
            return;
        }
        _paints.push_back(window);
    }
    _waker->signal();
}

void MessageQueue::setTimer(WindowHandle window, TimerId id, unsigned periodMs) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        periodMs = std::max(periodMs, 1u);  // a zero period would starve the loop
        _timers[{window, id}] = Timer{periodMs, Clock::now() + std::chrono::milliseconds(periodMs)};
    }
    _waker->signal();
}

bool MessageQueue::killTimer(WindowHandle window, TimerId id) {
    std::lock_guard<std::mutex> lock(_mutex);
    return _timers.erase({window, id}) > 0;
}

void MessageQueue::killTimersOf(WindowHandle window) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _timers.lower_bound({window, 0}); it != _timers.end() && it->first.first == window;) {
        it = _timers.erase(it);
    }
}

std::vector<std::pair<TimerId, unsigned>> MessageQueue::timersOf(WindowHandle window) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::pair<TimerId, unsigned>> running;
    for (auto it = _timers.lower_bound({window, 0}); it != _timers.end() && it->first.first == window; ++it) {
        running.emplace_back(it->first.second, it->second.periodMs);
    }
    return running;
}

void MessageQueue::serveSent() {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_sent.empty()) {
                return;
            }
            sent = std::move(_sent.front());
            _sent.pop_front();
        }
        if (!sent->start()) {
            continue;  // the sender gave up before it was taken
        }
        Window* window = WindowRegistry::instance().windowOn(sent->message.window, *this);
        if (window == nullptr) {
            sent->complete(SendStatus::NoWindow, 0);
            continue;
        }
        sent->complete(SendStatus::Ok, window->handleSent(*sent));
    }
}

// The next period counts from the deadline of this one, so that a timer
// keeps its pace however late its loop woke; periods a slow handler missed
// are skipped, so it never finds a backlog of timer messages.
void MessageQueue::NextPeriod(Timer& timer, Clock::time_point now) {
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(timer.periodMs));
    if (period.count() <= 0) {
        timer.due = now;
        return;
    }
    timer.due += period;
    if (timer.due <= now) timer.due += period * ((now - timer.due) / period + 1);
}

MessageQueue::Fetch MessageQueue::fetch(Message& out, bool block, const std::function<bool()>* stop) {
    for (;;) {
        serveSent();
        if (stop != nullptr && (*stop)()) {
            return Fetch::Nothing;
        }
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (!_sent.empty()) {
                continue;
            }
            if (!_posted.empty()) {
                out = std::move(_posted.front());
                _posted.pop_front();
                return out.id == WM_QUIT ? Fetch::Quit : Fetch::Got;
            }
            if (_quitPending) {
                _quitPending = false;
                out = Message{0, WM_QUIT, static_cast<WParam>(_quitCode), 0, nullptr};
                return Fetch::Quit;
            }
            if (!_paints.empty()) {
                out = Message{_paints.front(), WM_PAINT, 0, 0, nullptr};
                _paints.erase(_paints.begin());
                return Fetch::Got;
            }
            const auto now = Clock::now();
            auto due = _timers.end();
            for (auto it = _timers.begin(); it != _timers.end(); ++it) {
                if (due == _timers.end() || it->second.due < due->second.due) {
                    due = it;
                }
            }
            if (due != _timers.end()) {
                if (due->second.due <= now) {
                    NextPeriod(due->second, now);
                    out = Message{due->first.first, WM_TIMER, due->first.second, 0, nullptr};
                    return Fetch::Got;
                }
                deadline = due->second.due;
            }
        }
        if (!block) {
            return Fetch::Nothing;
        }
        if (deadline) {
            _waker->waitUntil(*deadline);
        } else {
            _waker->wait(-1);
        }
    }
}

bool MessageQueue::getMessage(Message& out) { return fetch(out, true, nullptr) == Fetch::Got; }

bool MessageQueue::peekMessage(Message& out) { return fetch(out, false, nullptr) != Fetch::Nothing; }

LResult MessageQueue::dispatch(const Message& message) {
    if (message.window == 0) {
        return 0;
    }
    Window* window = WindowRegistry::instance().windowOn(message.window, *this);
    return window == nullptr ? 0 : window->deliver(message);
}

int MessageQueue::run() {
    Message message;
    while (getMessage(message)) {
        dispatch(message);
        message = Message{};  // the payload goes once its message was handled
    }
    return static_cast<int>(message.wParam);
}

bool MessageQueue::runUntil(const std::function<bool()>& stop, int& quitCode) {
    for (;;) {
        Message message;
        switch (fetch(message, true, &stop)) {
            case Fetch::Nothing:
                return true;
            case Fetch::Quit:
                quitCode = static_cast<int>(message.wParam);
                return false;
            case Fetch::Got:
                dispatch(message);
                break;
        }
    }
}

void MessageQueue::close() {
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<Message> posted;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _closed = true;
        sent.swap(_sent);
        posted.swap(_posted);
        _timers.clear();
        _paints.clear();
    }
    for (auto& s : sent) {
        if (s->start()) {
            s->complete(SendStatus::NoWindow, 0);
        }
    }
}

}  // namespace platform

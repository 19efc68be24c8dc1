#include "platform/window/Window.h"

#include <json/json.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/TickCount.h"
#include "platform/window/Inspections.h"
#include "platform/window/PositionChange.h"
#include "platform/window/RemoteWindows.h"
#include "platform/window/SentMessage.h"
#include "platform/window/WindowDirectory.h"
#include "platform/window/WindowDisplay.h"
#include "platform/window/WindowHost.h"
#include "platform/window/WindowRegistry.h"
#include "platform/window/WindowTrace.h"
#include "platform/window/WindowWire.h"

namespace platform {
namespace {

// Window classes are named without regard to letter case, as FindWindow
// compares them.
bool SameClassName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

namespace {

// Waits for a message that a thread of this process sent to a window of
// another thread. A message the handler already took is waited for to its
// end whatever the time-out, since the handler may read the sender's data.
SendResult WaitForLocal(SentMessage& sent, const std::shared_ptr<MessageQueue>& ownQueue, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    SendResult result;
    for (;;) {
        if (ownQueue) {
            ownQueue->serveSent();
        }
        if (sent.done(result)) {
            return result;
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                if (sent.cancel()) {
                    return {SendStatus::TimedOut, 0};
                }
                timeoutMs = -1;  // running: wait for its end
            } else {
                waitMs = static_cast<int>(left);
            }
        }
        sent.waker->wait(waitMs);
    }
}

// The stamp of a raise or an activation: the monotonic clock, which all processes share,
// and never the same twice in this process.
std::uint64_t RaiseStamp() {
    static std::atomic<std::uint64_t> last{0};
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    std::uint64_t previous = last.load();
    std::uint64_t stamp;
    do {
        stamp = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, stamp));
    return stamp;
}

// The first window of Window::list() that `matches`; 0 when none does.
template <class Match>
WindowHandle FindFirst(Match matches) {
    for (const auto& w : Window::list()) {
        if (matches(w)) {
            return w.handle;
        }
    }
    return 0;
}

}  // namespace

Window::Window() : _placement(std::make_shared<PlacementCell>()), _display(std::make_unique<WindowDisplay>(*this)) {}

Window::~Window() {
    if (exists()) {
        // The derived object is gone: no more messages, just unregister.
        unregister();
    }
}

void Window::create(const std::string& className, const std::string& title, WindowHandle owner) {
    if (exists()) {
        throw std::logic_error("window \"" + title + "\" exists already");
    }
    auto& queue = MessageQueue::current();
    _className = className;
    _owner = owner;
    _thread = queue.threadId();
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _title = title;
    }
    _display->setTitle(title);
    raise(false);
    auto& registry = WindowRegistry::instance();
    const WindowHandle handle = registry.add(this, MessageQueue::currentIfAny(), className, title, _placement);
    _handle = handle;
    WindowHost::instance().publish(handle, className, title);
    deliver(Message{handle, WM_CREATE, 0, 0, nullptr});
}

void Window::destroy() {
    const WindowHandle handle = _handle.load();
    if (handle == 0) {
        return;
    }
    if (MessageQueue::currentThreadId() != _thread) {
        throw std::logic_error("window \"" + title() + "\" destroyed outside its thread");
    }
    deliver(Message{handle, WM_DESTROY, 0, 0, nullptr});
    unregister();
    deliver(Message{handle, WM_NCDESTROY, 0, 0, nullptr});
    onFinalMessage();
}

void Window::unregister() {
    const WindowHandle handle = _handle.exchange(0);
    if (handle == 0) {
        return;
    }
    auto queue = WindowRegistry::instance().queueOf(handle);
    WindowHost::instance().withdraw(handle);
    WindowRegistry::instance().remove(handle);
    _display->drop();
    if (queue) {
        queue->killTimersOf(handle);
        queue->wake();  // a modal run of this window looks again
    }
}

std::string Window::title() const {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _title;
}

void Window::setTitle(const std::string& title) {
    {
        std::lock_guard<std::mutex> lock(_stateMutex);
        _title = title;
    }
    _display->setTitle(title);
    const WindowHandle handle = _handle.load();
    if (handle != 0) {
        WindowRegistry::instance().setTitle(handle, title);
        WindowHost::instance().republish(handle, _className, title);
    }
}

void Window::setRole(WindowRole role) { _display->setRole(role); }

WindowRole Window::role() const { return _display->look().role; }

void Window::setTaskbarButton(bool shown) { _display->setTaskbarButton(shown); }

void Window::setOpacity(std::uint8_t alpha) { _display->setOpacity(alpha); }

void Window::setCursor(PointerShape shape) { _display->setCursor(shape); }

void Window::setTextSpot(const std::optional<TextSpot>& spot) { _display->setTextSpot(spot); }

void Window::show(bool visible) {
    _placement->change([visible](WindowPlacement& p) { p.visible = visible; });
    _display->placementChanged(false);
}

void Window::setRect(const Rect& rect) {
    Rect place = rect;
    askPlacement(place);
    _placement->change([&place](WindowPlacement& p) { p.rect = place; });
    _display->placementChanged(false);
}

void Window::askPlacement(Rect& place) {
    const WindowHandle own = handle();
    if (own != 0 && MessageQueue::currentThreadId() == _thread) {
        deliver(Message{own, WM_WINDOWPOSCHANGING, reinterpret_cast<WParam>(&place), 0, nullptr, MessageOrigin::Sent});
    }
}

void Window::setTopmost(bool topmost) { raise(topmost); }

void Window::bringToTop() { raise(isTopmost()); }

void Window::activate() {
    raise(isTopmost());
    const std::uint64_t stamp = RaiseStamp();
    _placement->change([stamp](WindowPlacement& p) { p.activatedAt = stamp; });
    _display->placementChanged(true);
}

void Window::raise(bool topmost) {
    const std::uint64_t stamp = RaiseStamp();
    _placement->change([topmost, stamp](WindowPlacement& p) {
        p.topmost = topmost;
        p.raisedAt = stamp;
    });
    _display->placementChanged(false);
    onRaised();
}

std::string Window::dumpState() const {
    Json::Value state(Json::objectValue);
    describe(state);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, state);
}

void Window::describe(Json::Value& state) const {
    const WindowPlacement p = placement();
    Json::Value& window = state["window"];
    window["class"] = _className;
    window["title"] = title();
    window["visible"] = p.visible;
    window["topmost"] = p.topmost;
    window["x"] = p.rect.x;
    window["y"] = p.rect.y;
    window["width"] = p.rect.width;
    window["height"] = p.rect.height;
    Json::Value& timers = window["timers"] = Json::Value(Json::objectValue);
    if (auto queue = QueueOf(handle())) {
        for (const auto& [id, periodMs] : queue->timersOf(handle())) {
            timers[std::to_string(id)] = periodMs;
        }
    }
}

bool Window::click(const std::string&) { return false; }

std::uint32_t Window::messageTime() const { return _inputTime ? *_inputTime : TickCount::now(); }

void Window::invalidate(const Rect& area) { _display->invalidate(area); }

void Window::invalidateAll() { invalidate(Rect{0, 0, rect().width, rect().height}); }

void Window::paint(const PaintTarget&, const Rect&) {}

void Window::setTimer(TimerId id, unsigned periodMs) {
    auto queue = QueueOf(handle());
    if (queue) {
        queue->setTimer(handle(), id, periodMs);
    }
}

bool Window::killTimer(TimerId id) {
    auto queue = QueueOf(handle());
    return queue && queue->killTimer(handle(), id);
}

bool Window::post(MessageId id, WParam wParam, LParam lParam) const {
    return postMessage(handle(), id, wParam, lParam);
}

LResult Window::send(MessageId id, WParam wParam, LParam lParam) const {
    return sendMessage(handle(), id, wParam, lParam).result;
}

int Window::showModal(bool takeFocus) {
    if (_handle.load() == 0) {
        return 0;
    }
    show(true);
    if (takeFocus) {
        activate();
    }
    return runModal();
}

int Window::runModal() {
    if (_handle.load() == 0) {
        return 0;
    }
    auto& queue = MessageQueue::current();
    int quitCode = 0;
    if (!queue.runUntil([this] { return !exists(); }, quitCode)) {
        queue.postQuit(quitCode);  // for the loop around this one
    }
    return _closeCode.load();
}

LResult Window::handleMessage(MessageId id, WParam wParam, LParam lParam) {
    return defaultHandling(id, wParam, lParam);
}

LResult Window::defaultHandling(MessageId id, WParam, LParam) {
    if (id == WM_CLOSE) {
        destroy();
    }
    return 0;
}

LResult Window::deliver(const Message& message) {
    if (message.id == WM_CLOSE) {
        _closeCode = static_cast<int>(message.wParam);
    }

    // Handlers may send to their own window: the outer message comes back after.
    const Message* const outer = std::exchange(_handling, &message);
    struct Restore {
        const Message*& handling;
        const Message* outer;
        ~Restore() { handling = outer; }
    } restore{_handling, outer};
    try {
        if (message.id == WM_PAINT) {
            _display->paintPending();
            return 0;
        }
        if (message.id == kDisplayEventMessage && message.payload) {
            _display->handle(*static_cast<const NativeEvent*>(message.payload.get()));
            return 0;
        }
        return handleMessage(message.id, message.wParam, message.lParam);
    } catch (const std::exception& e) {
        WindowTrace("handler of message %u of window \"%s\" failed: %s", message.id, title().c_str(), e.what());
    } catch (...) {
        WindowTrace("handler of message %u of window \"%s\" failed", message.id, title().c_str());
    }
    return 0;
}

LResult Window::handleSent(SentMessage& sent) {
    if (!sent.task) {
        return deliver(sent.message);
    }
    try {
        return sent.task(*this, sent.answer);
    } catch (const std::exception& e) {
        WindowTrace("inspection of window \"%s\" failed: %s", title().c_str(), e.what());
    }
    return 0;
}

std::shared_ptr<MessageQueue> Window::QueueOf(WindowHandle window) {
    return WindowRegistry::instance().queueOf(window);
}

WindowHandle Window::findByClass(std::string_view className) {
    return FindFirst([&](const WindowInfo& w) { return SameClassName(w.className, className); });
}

WindowHandle Window::findByTitle(std::string_view title) {
    return FindFirst([&](const WindowInfo& w) { return w.title == title; });
}

WindowHandle Window::find(std::string_view className, std::string_view title) {
    return FindFirst([&](const WindowInfo& w) { return SameClassName(w.className, className) && w.title == title; });
}

std::vector<WindowInfo> Window::list() {
    auto windows = WindowRegistry::instance().list();
    auto others = WindowDirectory::scan(::getpid());
    windows.insert(windows.end(), others.begin(), others.end());
    return windows;
}

bool Window::isWindow(WindowHandle window) {
    if (window == 0) {
        return false;
    }
    auto& registry = WindowRegistry::instance();
    return registry.isLocal(window) ? registry.exists(window) : WindowDirectory::alive(window);
}

bool Window::postMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
    if (window == 0 || id == WM_COPYDATA) {
        return false;
    }
    auto& registry = WindowRegistry::instance();
    if (!registry.isLocal(window)) {
        return RemoteWindows::post(window, id, wParam, lParam);
    }
    auto queue = registry.queueOf(window);
    return queue && queue->post(Message{window, id, wParam, lParam, nullptr});
}

SendResult Window::sendMessage(WindowHandle window, MessageId id, WParam wParam, LParam lParam, int timeoutMs) {
    if (window == 0) {
        return {SendStatus::NoWindow, 0};
    }
    auto& registry = WindowRegistry::instance();
    if (!registry.isLocal(window)) {
        return RemoteWindows::send(window, id, wParam, lParam, timeoutMs);
    }
    auto sent = std::make_shared<SentMessage>();
    sent->message = Message{window, id, wParam, lParam, nullptr, MessageOrigin::Sent};
    return SendLocal(sent, timeoutMs);
}

SendResult Window::SendLocal(const std::shared_ptr<SentMessage>& sent, int timeoutMs) {
    auto& registry = WindowRegistry::instance();
    auto queue = registry.queueOf(sent->message.window);
    if (!queue) {
        return {SendStatus::NoWindow, 0};
    }
    auto own = MessageQueue::currentIfAny();
    if (own == queue) {
        Window* target = registry.windowOn(sent->message.window, *queue);
        return target == nullptr ? SendResult{SendStatus::NoWindow, 0}
                                 : SendResult{SendStatus::Ok, target->handleSent(*sent)};
    }
    sent->waker = own ? own->waker() : Waker::forThisThread();
    if (!queue->pushSent(sent)) {
        return {SendStatus::NoWindow, 0};
    }
    return WaitForLocal(*sent, own, timeoutMs);
}

SendResult Window::RunLocal(WindowHandle window, std::function<LResult(Window&, std::string&)> task,
                            std::string& answer, int timeoutMs) {
    auto sent = std::make_shared<SentMessage>();
    sent->message.window = window;
    sent->task = std::move(task);
    const SendResult result = SendLocal(sent, timeoutMs);
    if (result.ok()) {
        answer = std::move(sent->answer);
    }
    return result;
}

SendStatus Window::dumpOf(WindowHandle window, std::string& json, int timeoutMs) {
    if (window == 0) {
        return SendStatus::NoWindow;
    }
    if (!WindowRegistry::instance().isLocal(window)) {
        return RemoteWindows::inspect(window, wire::Kind::Dump, {}, json, timeoutMs).status;
    }
    return RunLocal(window, DumpTask(), json, timeoutMs).status;
}

SendStatus Window::clickOn(WindowHandle window, const std::string& controlName, bool& clicked, int timeoutMs) {
    clicked = false;
    if (window == 0) {
        return SendStatus::NoWindow;
    }
    std::string ignored;
    const SendResult result = WindowRegistry::instance().isLocal(window)
                                  ? RunLocal(window, ClickTask(controlName), ignored, timeoutMs)
                                  : RemoteWindows::inspect(window, wire::Kind::Click, controlName, ignored, timeoutMs);
    clicked = result.ok() && result.result != 0;
    return result.status;
}

SendStatus Window::placementOf(WindowHandle window, WindowPlacement& placement, int timeoutMs) {
    if (window == 0) {
        return SendStatus::NoWindow;
    }
    auto& registry = WindowRegistry::instance();
    if (registry.isLocal(window)) {
        const auto local = registry.placementOf(window);
        if (!local) {
            return SendStatus::NoWindow;
        }
        placement = *local;
        return SendStatus::Ok;
    }
    std::string bytes;
    const SendResult result = RemoteWindows::inspect(window, wire::Kind::Placement, {}, bytes, timeoutMs);
    if (!result.ok()) {
        return result.status;
    }
    wire::Placement remote;
    if (bytes.size() != sizeof remote) {
        WindowTrace("placement of window %016llx of unexpected size %zu", static_cast<unsigned long long>(window),
                    bytes.size());
        return SendStatus::Failed;
    }
    std::memcpy(&remote, bytes.data(), sizeof remote);
    placement = wire::FromWire(remote);
    return SendStatus::Ok;
}

std::vector<WindowHandle> Window::zOrder() {
    std::vector<std::pair<WindowHandle, WindowPlacement>> stack;
    for (const auto& w : list()) {
        WindowPlacement p;
        if (placementOf(w.handle, p) == SendStatus::Ok) {
            stack.emplace_back(w.handle, p);
        }
    }
    std::stable_sort(stack.begin(), stack.end(), [](const auto& a, const auto& b) { return a.second.above(b.second); });
    std::vector<WindowHandle> handles;
    for (const auto& [handle, p] : stack) {
        handles.push_back(handle);
    }
    return handles;
}

WindowHandle Window::foreground() {
    WindowHandle found = 0;
    std::uint64_t latest = 0;
    for (const auto& w : list()) {
        WindowPlacement p;
        if (placementOf(w.handle, p) == SendStatus::Ok && p.visible && p.activatedAt > latest) {
            latest = p.activatedAt;
            found = w.handle;
        }
    }
    return found;
}

SendStatus Window::setForegroundOf(WindowHandle window, int timeoutMs) {
    return Arrange(window, Arrangement::Foreground, timeoutMs);
}

SendStatus Window::hideOf(WindowHandle window, int timeoutMs) { return Arrange(window, Arrangement::Hide, timeoutMs); }

SendStatus Window::setTopmostOf(WindowHandle window, bool topmost, int timeoutMs) {
    return positionWindow(
        window, PositionChange{{}, false, false, topmost ? ZOrderChange::Topmost : ZOrderChange::NoTopmost}, timeoutMs);
}

SendStatus Window::Arrange(WindowHandle window, Arrangement how, int timeoutMs) {
    if (window == 0) {
        return SendStatus::NoWindow;
    }
    const std::string argument(1, static_cast<char>(how));
    std::string ignored;
    const SendResult result = WindowRegistry::instance().isLocal(window)
                                  ? RunLocal(window, ArrangeTask(argument), ignored, timeoutMs)
                                  : RemoteWindows::inspect(window, wire::Kind::Arrange, argument, ignored, timeoutMs);
    if (result.ok() && result.result == 0) {
        return SendStatus::Failed;
    }
    return result.status;
}

SendResult Window::sendCopyData(WindowHandle window, WindowHandle from, WParam id, std::string_view bytes,
                                int timeoutMs) {
    CopyData block{id, bytes.data(), bytes.size()};
    return sendMessage(window, WM_COPYDATA, static_cast<WParam>(from), reinterpret_cast<LParam>(&block), timeoutMs);
}

std::string_view CopyData::text() const {
    if (data == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t length = 0;
    while (length < size && bytes[length] != '\0') {
        ++length;
    }
    return {bytes, length};
}

}  // namespace platform

#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/window/Window.h"

namespace lumo::test {

// A window whose handler is a function; nullopt passes the message on to
// the default handling.
class FnWindow : public platform::Window {
public:
    using Handler =
        std::function<std::optional<platform::LResult>(platform::MessageId, platform::WParam, platform::LParam)>;
    Handler onMessage;

    // For handlers: what the message being handled hands over.
    template <class T>
    T* object() const {
        return handedOver<T>();
    }

protected:
    platform::LResult handleMessage(platform::MessageId id, platform::WParam wParam, platform::LParam lParam) override {
        if (onMessage) {
            if (auto result = onMessage(id, wParam, lParam)) {
                return *result;
            }
        }
        return defaultHandling(id, wParam, lParam);
    }
};

// A UI thread with one window and its loop; ends its loop by WM_QUIT when
// the object goes.
class LoopThread {
public:
    explicit LoopThread(FnWindow::Handler handler, std::string className = "TestWnd", std::string title = "test") {
        std::promise<void> ready;
        auto started = ready.get_future();
        _thread = std::thread([&, className, title] {
            _window.onMessage = std::move(handler);
            _window.create(className, title);
            _threadId = platform::MessageQueue::currentThreadId();
            ready.set_value();
            platform::MessageQueue::current().run();
            _window.destroy();
        });
        started.wait();
    }

    ~LoopThread() {
        platform::MessageQueue::postToThread(_threadId, platform::WM_QUIT, 0, 0);
        _thread.join();
    }

    platform::WindowHandle handle() const { return _window.handle(); }
    platform::ThreadId threadId() const { return _threadId; }
    FnWindow& window() { return _window; }

private:
    FnWindow _window;
    platform::ThreadId _threadId = 0;
    std::thread _thread;
};

}  // namespace lumo::test

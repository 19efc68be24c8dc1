#pragma once

// Running this thread's window messages in a test: windows made by the test
// live on its thread, so their posted messages and timers run only here.
#include <chrono>
#include <functional>

#include "platform/window/MessageQueue.h"

namespace lumo::test {

// Runs this thread's messages until `done` holds; false when the limit
// passed first.
inline bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto& queue = platform::MessageQueue::current();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    constexpr platform::TimerId kPulse = 0xF10A7;
    queue.setTimer(0, kPulse, 5);
    int quit = 0;
    queue.runUntil([&] { return done() || std::chrono::steady_clock::now() > deadline; }, quit);
    queue.killTimer(0, kPulse);
    return done();
}

// Runs the messages posted so far.
inline void Drain() {
    platform::Message message;
    while (platform::MessageQueue::current().peekMessage(message)) {
        platform::MessageQueue::current().dispatch(message);
    }
}

}  // namespace lumo::test

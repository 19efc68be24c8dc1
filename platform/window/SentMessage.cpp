#include "platform/window/SentMessage.h"

namespace platform {

bool SentMessage::start() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_state != State::Waiting) {
        return false;
    }
    _state = State::Running;
    return true;
}

void SentMessage::complete(SendStatus status, LResult result) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_state == State::Done || _state == State::Cancelled) {
            return;
        }
        _state = State::Done;
        _outcome = {status, result};
    }
    if (onDone) {
        onDone(status, result);
    }
    if (waker) {
        waker->signal();
    }
}

bool SentMessage::cancel() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_state == State::Waiting) {
        _state = State::Cancelled;
        return true;
    }
    return false;
}

bool SentMessage::done(SendResult& out) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_state != State::Done) {
        return false;
    }
    out = _outcome;
    return true;
}

}  // namespace platform

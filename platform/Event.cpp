#include "platform/Event.h"

namespace platform {

Event::Event(Reset reset, bool initiallySet) : _reset(reset), _set(initiallySet) {}

void Event::set() {
    std::lock_guard<std::mutex> guard(_state);
    _set = true;
    wakeWaiters();
}

void Event::reset() {
    std::lock_guard<std::mutex> guard(_state);
    _set = false;
}

bool Event::isSet() const {
    std::lock_guard<std::mutex> guard(_state);
    return _set;
}

void Event::take() {
    if (_reset == Reset::Auto) {
        _set = false;
    }
}

}  // namespace platform

#include "mqclient/engine/ZLInputStreamNotifier.h"

namespace ZELK {

ZLInputStreamNotifier& ZLInputStreamNotifier::instance() {
    static ZLInputStreamNotifier notifier;
    return notifier;
}

void ZLInputStreamNotifier::push(std::shared_ptr<ZLSession> session) {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _queue.push_back(std::move(session));
    }
    _ready.notify();
}

int ZLInputStreamNotifier::pop(std::shared_ptr<ZLSession>& session) {
    while (true) {
        {
            std::lock_guard<std::mutex> guard(_lock);
            if (!_queue.empty()) {
                session = std::move(_queue.front());
                _queue.pop_front();
                return NotifierObject::kWaitSignalled;
            }
        }
        const int result = _ready.wait(NotifierObject::kWaitForever);
        if (result != NotifierObject::kWaitSignalled) {
            return result;
        }
    }
}

}  // namespace ZELK

#include "platform/Semaphore.h"

#include <stdexcept>

namespace platform {

Semaphore::Semaphore(long initialCount, long maximumCount) : _maximum(maximumCount), _count(initialCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        throw std::invalid_argument("semaphore counts out of range");
    }
}

bool Semaphore::release(long count) {
    std::lock_guard<std::mutex> guard(_state);
    if (count < 1 || count > _maximum - _count) {
        return false;
    }
    _count += count;
    wakeWaiters();
    return true;
}

long Semaphore::count() const {
    std::lock_guard<std::mutex> guard(_state);
    return _count;
}

}  // namespace platform

#pragma once

#include "platform/Waitable.h"

namespace platform {

// A counting semaphore of one process: each successful wait takes one from
// the count; the count never passes its maximum.
class Semaphore : public Waitable {
public:
    Semaphore(long initialCount, long maximumCount);

    // Adds `count` (at least 1); false, with the count unchanged, when it
    // would pass the maximum.
    bool release(long count = 1);
    long count() const;

private:
    bool signalled() const override { return _count > 0; }
    void take() override { --_count; }

    const long _maximum;
    long _count;  // guarded by `_state`
};

}  // namespace platform

#pragma once

#include "platform/Waitable.h"

namespace platform {

// An event of one process. A manual-reset event stays set until reset and
// releases every waiter; an auto-reset event releases one waiter and
// clears itself as that wait returns.
class Event : public Waitable {
public:
    enum class Reset { Manual, Auto };

    explicit Event(Reset reset, bool initiallySet = false);

    void set();
    void reset();
    bool isSet() const;

private:
    bool signalled() const override { return _set; }
    void take() override;

    const Reset _reset;
    bool _set;  // guarded by `_state`
};

}  // namespace platform

#pragma once

#include "platform/Process.h"

namespace platform::test {

// A program a test started through Process: ended and collected however
// the test ends.
struct Ending {
    ProcessId pid;
    ~Ending() {
        Process::kill(pid);
        Process::wait(pid, 5000);
    }
};

}  // namespace platform::test

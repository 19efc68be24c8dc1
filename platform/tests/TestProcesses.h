#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A forked copy of the test that runs `body` with `name` and then waits to
// be killed; made once `body` is done. The copy is killed (SIGKILL: no
// chance to clean up) and collected by end(), or however the test ends.
class ForkedHolder {
public:
    ForkedHolder(void (*body)(const char*), const char* name) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        _pid = fork();
        if (_pid == 0) {
            close(ready[0]);
            try {
                body(name);
            } catch (...) {
                _exit(1);  // never into the test runner of the copy
            }
            char c = 1;
            (void)!write(ready[1], &c, 1);
            for (;;) pause();
        }
        close(ready[1]);
        char c;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
    }
    ~ForkedHolder() { end(); }
    ForkedHolder(const ForkedHolder&) = delete;
    ForkedHolder& operator=(const ForkedHolder&) = delete;

    void end() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
    }

private:
    pid_t _pid = -1;
};

}  // namespace platform::test

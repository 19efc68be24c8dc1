#pragma once

#include <string>
#include <vector>

// What only the service's tests ask for, each by an option of its own on the
// command line, never by default nor from the environment: a crash on
// demand (the crash handler's steps seen from outside) and a clock that is
// written to a file in place of being set.
struct TestOptions {
    std::string crashTrigger;  // "--test-crash=FILE": crash once FILE exists
    std::string clockFile;     // "--test-clock=FILE": each time set, a line of seconds since 1970
};

// Takes the test options off `args`, so that the command line's rules see
// the arguments as they would without them.
TestOptions TakeTestOptions(std::vector<std::string>& args);

// Sends every setting of the clock to `file` in place of the system clock.
void RedirectClockToFile(const std::string& file);

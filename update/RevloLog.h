#pragma once

#include <ostream>

#include "common/log/LogLine.h"

// One log statement of the update client made of its parts, at level 2
// (error), 4 (warning) or 8 (information).
template <class... Parts>
void RevloLog(int level, const Parts&... parts) {
    LogLine line(LogSink::Instance(), level);
    (line.GetStream() << ... << parts) << std::endl;
}

template <class... Parts>
void RevloInfo(const Parts&... parts) {
    RevloLog(8, parts...);
}

template <class... Parts>
void RevloError(const Parts&... parts) {
    RevloLog(2, parts...);
}

// Ends the process at once with exit code 0 from any thread: the log is
// flushed, nothing else is torn down.
[[noreturn]] void EndProcessNow();

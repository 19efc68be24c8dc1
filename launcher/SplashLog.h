#pragma once

#include <ostream>

#include "common/log/LogLine.h"
#include "common/log/WLogLine.h"

// Every line of the splash is an information line (level 8), one statement
// made of its parts.
template <class... Parts>
void SplashLog(const Parts&... parts) {
    LogLine line(LogSink::Instance(), 8);
    (line.GetStream() << ... << parts) << std::endl;
}

template <class... Parts>
void SplashLogWide(const Parts&... parts) {
    WLogLine line(LogSink::Instance(), 8);
    (line.GetStream() << ... << parts) << std::endl;
}

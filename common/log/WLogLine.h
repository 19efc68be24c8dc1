#pragma once

#include <optional>
#include <sstream>

#include "common/log/LogSink.h"

// The wide twin of LogLine, handed to the sink's wide handler.
class WLogLine {
public:
    WLogLine(LogSink* sink, int level);
    ~WLogLine();
    WLogLine(const WLogLine&) = delete;
    WLogLine& operator=(const WLogLine&) = delete;

    std::wstringstream& GetStream();

private:
    LogSink* _sink;
    int _level;
    std::optional<std::wstringstream> _stream;
};

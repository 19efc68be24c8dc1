#pragma once

#include <optional>
#include <sstream>
#include <string>

#include "common/log/LogSink.h"

// One narrow log statement: text streamed into GetStream() reaches the sink's
// narrow handler as one piece, with the level, when the statement ends.
//
//     LogLine(LogSink::Instance(), 8).GetStream() << "port " << port << std::endl;
//
// A statement no handler takes (LogSink::TakesNarrow) streams into a stream
// that is failed from the start, so its parts are never formatted.
class LogLine {
public:
    LogLine(LogSink* sink, int level);
    ~LogLine();
    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    std::stringstream& GetStream();

private:
    LogSink* _sink;
    int _level;
    std::optional<std::stringstream> _stream;
};

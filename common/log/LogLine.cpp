#include "common/log/LogLine.h"

#include "common/log/WLogLine.h"

LogLine::LogLine(LogSink* sink, int level) : _sink(sink), _level(level) {}

LogLine::~LogLine() {
    if (_sink == nullptr) {
        return;
    }
    if (const auto handler = _sink->narrowHandler()) {
        try {
            handler(_level, _stream.str());
        } catch (...) {
            // A statement must never throw out of its end.
        }
    }
}

void WriteLogLine(int level, const std::string& text) {
    LogLine(LogSink::Instance(), level).GetStream() << text << std::endl;
}

WLogLine::WLogLine(LogSink* sink, int level) : _sink(sink), _level(level) {}

WLogLine::~WLogLine() {
    if (_sink == nullptr) {
        return;
    }
    if (const auto handler = _sink->wideHandler()) {
        try {
            handler(_level, _stream.str());
        } catch (...) {
            // A statement must never throw out of its end.
        }
    }
}

#include "common/log/LogLine.h"

#include "common/log/WLogLine.h"

namespace {

// Where the parts of a statement nobody takes go: failed, so every insertion
// returns at once. One per thread, as statements belong to their thread.
template <class Stream>
Stream& Discard() {
    thread_local Stream stream;
    stream.setstate(std::ios::badbit);
    return stream;
}

}  // namespace

LogLine::LogLine(LogSink* sink, int level) : _sink(sink), _level(level) {
    if (_sink != nullptr && _sink->TakesNarrow(level)) {
        _stream.emplace();
    }
}

LogLine::~LogLine() {
    if (!_stream) {
        return;
    }
    // The handler may have been taken away since the statement began.
    if (const auto handler = _sink->narrowHandler()) {
        try {
            handler(_level, _stream->str());
        } catch (...) {
            // A statement must never throw out of its end.
        }
    }
}

std::stringstream& LogLine::GetStream() { return _stream ? *_stream : Discard<std::stringstream>(); }

WLogLine::WLogLine(LogSink* sink, int level) : _sink(sink), _level(level) {
    if (_sink != nullptr && _sink->TakesWide(level)) {
        _stream.emplace();
    }
}

WLogLine::~WLogLine() {
    if (!_stream) {
        return;
    }
    if (const auto handler = _sink->wideHandler()) {
        try {
            handler(_level, _stream->str());
        } catch (...) {
            // A statement must never throw out of its end.
        }
    }
}

std::wstringstream& WLogLine::GetStream() { return _stream ? *_stream : Discard<std::wstringstream>(); }

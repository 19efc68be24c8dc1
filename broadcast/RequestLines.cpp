#include "broadcast/RequestLines.h"

#include <json/value.h>

#include "broadcast/CourseJson.h"

namespace {

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

void RequestLines::Restart() {
    _pending.clear();
    _scanned = 0;
    _depth = 0;
    _opened = false;
    _settled = false;
    _inString = false;
    _escaped = false;
}

bool RequestLines::Scan() {
    bool closed = false;
    for (; _scanned < _pending.size() && !_settled; ++_scanned) {
        const char c = _pending[_scanned];
        if (!_opened) {
            if (c == '{' || c == '[') {
                _opened = true;
                _depth = 1;
            } else if (!IsBlankByte(c)) {
                _settled = true;  // no object or array: only its "\n" ends it
            }
            continue;
        }
        if (_inString) {
            if (_escaped) {
                _escaped = false;
            } else if (c == '\\') {
                _escaped = true;
            } else if (c == '"') {
                _inString = false;
            }
            continue;
        }
        if (c == '"') {
            _inString = true;
        } else if (c == '{' || c == '[') {
            ++_depth;
        } else if ((c == '}' || c == ']') && --_depth == 0) {
            // What follows the top-level value cannot change whether it
            // parses: this is the one moment to try.
            _settled = true;
            closed = true;
        }
    }
    _scanned = _pending.size();
    return closed;
}

bool RequestLines::Add(std::string_view received, std::vector<std::string_view>& lines) {
    received = received.substr(0, received.find('\0'));
    for (std::size_t end; (end = received.find('\n')) != std::string_view::npos; received.remove_prefix(end + 1)) {
        const std::string_view tail = received.substr(0, end);
        if (_pending.size() + tail.size() > _maxPending) {
            return false;
        }
        if (_pending.empty()) {
            if (!IsBlank(tail)) {
                lines.emplace_back(tail);
            }
            continue;
        }
        _joined = std::move(_pending);
        _joined.append(tail);
        lines.push_back(_joined);
        Restart();
    }
    _pending.append(received);
    if (IsBlank(_pending)) {
        Restart();
        return true;
    }
    if (Scan()) {
        Json::Value whole;
        std::string errors;
        if (ParseStrictJson(_pending, whole, errors)) {
            _whole = std::move(_pending);
            lines.push_back(_whole);
            Restart();
            return true;
        }
    }
    return _pending.size() <= _maxPending;
}

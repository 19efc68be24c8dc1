#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts what a classroom client sends into request lines. Lines end with
// "\n" (a "\r" before it stays and does no harm); blank lines are dropped.
// A line that a receive leaves unfinished waits for the next receive, unless
// it is already whole JSON (a client that does not end its last request
// with "\n"). What one receive brings ends at its first zero byte.
//
// Each byte is looked at once: the unfinished line is parsed only when its
// top-level object or array has just closed, so a line trickled in byte by
// byte costs no more than one sent whole.
class RequestLines {
public:
    explicit RequestLines(std::size_t maxPending) : _maxPending(maxPending) {}

    // Adds the bytes of one receive and appends the lines they complete.
    // The lines stay valid until the next Add, as long as the bytes of
    // `received` do. False when the unfinished line has grown past the bound.
    bool Add(std::string_view received, std::vector<std::string_view>& lines);

    // True while part of a line waits for the rest.
    bool unfinished() const { return !_pending.empty(); }

private:
    // Follows the unfinished line's brackets and strings from where it
    // stopped; true when its top-level value has just closed.
    bool Scan();
    void Restart();

    std::string _pending;
    // The lines that the last Add finished out of an unfinished one: joined
    // with the rest by a "\n", or whole JSON without it.
    std::string _joined;
    std::string _whole;
    std::size_t _maxPending;
    // How far the unfinished line is scanned, and what the scan found.
    std::size_t _scanned = 0;
    std::size_t _depth = 0;
    bool _opened = false;   // its top level began with "{" or "["
    bool _settled = false;  // its top level closed (or cannot be JSON): no more parses
    bool _inString = false;
    bool _escaped = false;
};

#pragma once

#include <string>
#include <vector>

namespace lumo::test {

// Catches the module's log statements (LogLine and WLogLine) for one test:
// while it lives, the sink's handlers record every finished text (wide text
// as UTF-8) instead of writing it; the previous handlers come back after.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Entry {
        int level;
        std::string text;
    };
    std::vector<Entry> entries() const;
    // All texts run together, for searching.
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
};

}  // namespace lumo::test

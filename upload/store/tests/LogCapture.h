#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "common/log/LogSink.h"

namespace sendrel::test {

// Collects the program's log statements for one test, in place of the log
// file: made at the start of a test, it installs itself as the sink's narrow
// handler and takes it away again at its end.
class LogCapture {
public:
    LogCapture() {
        Clear();
        LogSink::SetNarrowHandler(&Collect);
    }
    ~LogCapture() { LogSink::SetNarrowHandler(nullptr); }

    // Whether a line at that level holds the text.
    static bool Has(int level, const std::string& text) {
        std::lock_guard<std::mutex> lock(Mutex());
        for (const auto& [l, t] : Lines()) {
            if (l == level && t.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    static void Clear() {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().clear();
    }

private:
    static void Collect(int level, std::string text) {
        std::lock_guard<std::mutex> lock(Mutex());
        Lines().emplace_back(level, std::move(text));
    }
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::pair<int, std::string>>& Lines() {
        static std::vector<std::pair<int, std::string>> lines;
        return lines;
    }
};

}  // namespace sendrel::test

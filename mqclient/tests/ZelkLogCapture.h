#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/log/LogPrint.h"
#include "mqclient/util/ZelkLog.h"
#include "tests/support/DebugOutputCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestFolders.h"

namespace ZELK::test {

// Catches the lines the library writes through the module's log sink, as
// (level, text) with the module prefix in front of the text, and sends the
// debug sink to a file of the test.
class ZelkLogCapture {
public:
    explicit ZelkLogCapture(int level = ZLOG_DEBUG) {
        log_set_module(kZelkLogModule);
        zelkSetLogLevel(level);
    }

    // The lines since the capture began or was last cleared.
    std::vector<std::pair<int, std::string>> lines() const {
        std::vector<std::pair<int, std::string>> lines;
        const auto entries = _capture.entries();
        for (size_t i = _cleared; i < entries.size(); ++i) {
            lines.emplace_back(entries[i].level, entries[i].text);
        }
        return lines;
    }
    void clear() { _cleared = _capture.entries().size(); }
    // The lines at a level that contain a text.
    std::vector<std::string> find(int level, const std::string& text) const {
        std::vector<std::string> found;
        for (const auto& [lineLevel, line] : lines()) {
            if (lineLevel == level && line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    // What reached the debug sink.
    std::string debugText() const { return _debug.text(); }

private:
    lumo::test::DebugOutputCapture _debug{"debug-output.txt"};
    lumo::test::LogCapture _capture;
    size_t _cleared = 0;
};

}  // namespace ZELK::test

#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/log/LogPrint.h"
#include "common/log/LogSink.h"
#include "mqclient/util/ZelkLog.h"
#include "tests/support/TestFolders.h"

namespace ZELK::test {

// Catches the lines the library writes through the module's log sink, as
// (level, text) with the module prefix in front of the text, and sends the
// debug sink to a file of the test.
class ZelkLogCapture {
public:
    explicit ZelkLogCapture(int level = ZLOG_DEBUG) {
        std::remove(debugFile().c_str());
        setenv("LUMO_DEBUG_OUTPUT", debugFile().c_str(), 1);
        log_set_module(kZelkLogModule);
        zelkSetLogLevel(level);
        LogSink::SetNarrowHandler(&ZelkLogCapture::handle);
        clear();
    }
    ~ZelkLogCapture() { LogSink::SetNarrowHandler(nullptr); }

    static std::vector<std::pair<int, std::string>> lines() {
        std::lock_guard<std::mutex> guard(lock());
        return store();
    }
    static void clear() {
        std::lock_guard<std::mutex> guard(lock());
        store().clear();
    }
    // The lines at a level that contain a text.
    static std::vector<std::string> find(int level, const std::string& text) {
        std::vector<std::string> found;
        for (const auto& [lineLevel, line] : lines()) {
            if (lineLevel == level && line.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    // What reached the debug sink.
    static std::string debugText() {
        std::ifstream in(debugFile());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    static std::string debugFile() { return (lumo::test::TestRoot() / "debug-output.txt").string(); }

    static void handle(int level, std::string text) {
        std::lock_guard<std::mutex> guard(lock());
        store().emplace_back(level, std::move(text));
    }
    static std::mutex& lock() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::pair<int, std::string>>& store() {
        static std::vector<std::pair<int, std::string>> lines;
        return lines;
    }
};

}  // namespace ZELK::test

#include "common/log/LogPrint.h"

#include <atomic>
#include <mutex>

#include "common/log/LogDebugOutput.h"
#include "common/log/LogLine.h"

namespace {

// Set while other threads log (a client starting, a test changing them), so each is
// read whole: the prefix under its lock, the numbers as atomics.
std::mutex g_prefix_mutex;
std::string g_module_prefix;  // guarded by g_prefix_mutex
std::atomic<int> g_print_level{32};
std::atomic<int> g_print_flag{2};

std::string PrefixOr(const std::string& prefix) {
    if (!prefix.empty()) {
        return prefix;
    }
    std::lock_guard lock(g_prefix_mutex);
    return g_module_prefix;
}

}  // namespace

void log_print(int level, const std::string& text, const std::string& prefix) {
    log_debug_output(text, prefix);
    if (level > g_print_level.load() || text.size() > 10240) {
        return;
    }
    switch (level) {
        case 2:
        case 4:
        case 8:
        case 16:
        case 32:
            LogLine(LogSink::Instance(), level).GetStream() << PrefixOr(prefix) << text;
            break;
        default:
            break;
    }
}

void log_debug_output(const std::string& text, const std::string& prefix) {
    log_debugger_write(PrefixOr(prefix) + " " + text + "\r\n");
}

void log_set_module(const std::string& prefix) {
    std::lock_guard lock(g_prefix_mutex);
    g_module_prefix = prefix;
}

void log_set_level(int level) { g_print_level = level; }

void log_set_flag(int value) { g_print_flag = value; }

#include "mqclient/util/ZelkLog.h"

#include <atomic>

#include "common/log/LogDebugOutput.h"
#include "common/log/LogPrint.h"

namespace ZELK {
namespace {

// The threshold given to log_print, kept to decide cheaply whether to build
// a line at all; log_print's own starts at 32 too.
std::atomic<int> g_level{ZLOG_DEBUG};

}  // namespace

void zelkLog(int level, const std::string& text) { log_print(level, text, ""); }

void zelkDebugOutput(const std::string& text) { log_debug_output(text, ""); }

void zelkDebuggerWrite(const std::string& text) { log_debugger_write(text + "\r\n"); }

void zelkSetLogLevel(int level) {
    g_level = level;
    log_set_level(level);
}

bool zelkLogEnabled(int level) { return level <= g_level.load(std::memory_order_relaxed); }

}  // namespace ZELK

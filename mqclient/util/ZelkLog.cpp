#include "mqclient/util/ZelkLog.h"

namespace ZELK {

// Bound to the logging library's log_print / log_debug_output once it is in
// the tree.
void zelkLog(int, const std::string&) {}

void zelkDebugOutput(const std::string&) {}

bool zelkLogEnabled(int) { return false; }

}  // namespace ZELK

#pragma once

#include <string_view>

// The debugger channel. There is no debugger to attach to here, so its text
// goes to a debug sink: the file named by LUMO_DEBUG_OUTPUT (appended to), or
// standard error when that variable is not set. Each call is written whole.
void log_debugger_write(std::string_view text);

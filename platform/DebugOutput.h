#pragma once

#include <string_view>

namespace platform {

// The debugger output of this system (OutputDebugString on the design's
// platform): diagnostics that are not log lines. Each text becomes one line
// "[pid] text" on standard error, or appended to the file named by the
// environment variable LUMO_DEBUG_OUTPUT when it is set. Any thread may
// write; a line is written with one call, so lines of several processes
// sharing one file do not interleave.
class DebugOutput {
public:
    static constexpr const char* kFileVariable = "LUMO_DEBUG_OUTPUT";

    static void write(std::string_view text);
};

}  // namespace platform

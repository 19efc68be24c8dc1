#pragma once

#include <string>
#include <vector>

#include "platform/Process.h"

namespace lumo::app {

// Starts a program from its argument array (program first; never through a
// shell), with the start's log lines "begin CreateProcess", "begin
// CreateProcess end" and, once started, "begin CreateProcess end2". Its
// process id, or 0 with the error number printed on standard output and
// logged as "begin CreateProcess end2 err<number>".
platform::ProcessId StartProgram(const std::vector<std::string>& arguments);

}  // namespace lumo::app

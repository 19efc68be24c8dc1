#pragma once

#include <string>

#include "platform/Process.h"

namespace ZELK {

// The executable file name of a process; empty when there is none.
std::string getProcessName(platform::ProcessId pid);
// The command line of a process: its arguments joined by blanks; empty when
// it cannot be read.
std::string getProcessCommandLine(platform::ProcessId pid);
// Whether a process runs that is named `name` (letter case aside) and whose
// command line contains `parameter`, or that is named `otherName`. A name
// ending in ".exe" names the program without it.
bool isProcessRunning(const std::string& name, const std::string& parameter, const std::string& otherName);

}  // namespace ZELK

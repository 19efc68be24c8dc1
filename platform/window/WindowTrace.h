#pragma once

namespace platform {

// Error lines of the window layer, which sits below the programs' loggers:
// they go to standard error with the prefix "[window] ".
void WindowTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform

#pragma once

#include <cstdarg>

namespace platform {

// One error line of a layer below the programs' loggers, to standard error
// as "PREFIX text"; the layers' own trace functions call it.
void LayerTrace(const char* prefix, const char* format, va_list args);

}  // namespace platform

#include "platform/window/x11/X11Trace.h"

#include <cstdarg>
#include <cstdio>

namespace platform::x11 {

void X11Trace(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[window] x11: %s\n", line);
}

}  // namespace platform::x11

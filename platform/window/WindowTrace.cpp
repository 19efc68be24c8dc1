#include "platform/window/WindowTrace.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

void WindowTrace(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[window] %s\n", line);
}

}  // namespace platform

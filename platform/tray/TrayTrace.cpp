#include "platform/tray/TrayTrace.h"

#include <cstdarg>
#include <cstdio>

namespace platform::tray {

void TrayTrace(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "[tray] %s\n", line);
}

}  // namespace platform::tray

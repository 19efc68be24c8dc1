#include "platform/window/WindowTrace.h"

#include <cstdarg>

#include "platform/LayerTrace.h"

namespace platform {

void WindowTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LayerTrace("[window] ", format, args);
    va_end(args);
}

}  // namespace platform

#include "platform/window/x11/X11Trace.h"

#include <cstdarg>

#include "platform/LayerTrace.h"

namespace platform::x11 {

void X11Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LayerTrace("[window] x11: ", format, args);
    va_end(args);
}

}  // namespace platform::x11

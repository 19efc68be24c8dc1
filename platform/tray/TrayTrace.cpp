#include "platform/tray/TrayTrace.h"

#include <cstdarg>

#include "platform/LayerTrace.h"

namespace platform::tray {

void TrayTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LayerTrace("[tray] ", format, args);
    va_end(args);
}

}  // namespace platform::tray

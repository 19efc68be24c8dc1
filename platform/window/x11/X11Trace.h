#pragma once

namespace platform::x11 {

// Lines of the X11 display backend: standard error, prefixed "[window] x11: ".
void X11Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::x11

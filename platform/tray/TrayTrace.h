#pragma once

namespace platform::tray {

// Lines of the tray icon's desktop side: standard error, prefixed "[tray] ".
void TrayTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform::tray

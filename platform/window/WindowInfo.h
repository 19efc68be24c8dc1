#pragma once

#include <sys/types.h>

#include <string>

#include "platform/window/Messages.h"

namespace platform {

// What FindWindow and EnumWindows see of a window, in any process.
struct WindowInfo {
    WindowHandle handle = 0;
    pid_t pid = 0;
    std::string className;
    std::string title;
};

// The process that owns a window handle.
constexpr pid_t OwnerOf(WindowHandle handle) { return static_cast<pid_t>(handle >> 32); }

}  // namespace platform

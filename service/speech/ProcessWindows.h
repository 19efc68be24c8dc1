#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/Messages.h"

// The top-level windows of one process, hidden and owned ones too, appended
// to `windows` in enumeration order (the vector is not cleared first). True
// once the enumeration ran, also when the process has no window.
bool FindProcessWindows(std::uint32_t processId, std::vector<platform::WindowHandle>* windows);

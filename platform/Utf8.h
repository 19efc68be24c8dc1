#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Appends one Unicode code point to `out` in UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace platform

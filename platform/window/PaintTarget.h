#pragma once

#include <cstdint>

namespace platform {

// The pixels a window paints into: its whole client area, 32-bit
// premultiplied ARGB in native byte order (Cairo's CAIRO_FORMAT_ARGB32),
// `stride` bytes per row.
struct PaintTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

}  // namespace platform

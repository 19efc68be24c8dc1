#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Canvas.h"

namespace platform::tray {

// The picture of an icon resource at a square size, as a tray shows it:
// the skin's "icons/<id>.png" drawn down (or up) to `size` pixels, in
// premultiplied ARGB32. Null when the skin has no such icon.
std::unique_ptr<gfx::Canvas> DrawTrayPicture(int iconId, int size);

// The same picture as the D-Bus trays take it: straight (not premultiplied)
// ARGB32, each pixel's bytes A, R, G, B in that order.
std::vector<std::uint8_t> ArgbBytes(const gfx::Canvas& picture);

}  // namespace platform::tray

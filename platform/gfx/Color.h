#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::gfx {

// A colour as the skins write it: straight (not premultiplied) alpha, red,
// green and blue in one number, 0xAARRGGBB.
struct Color {
    std::uint32_t argb = 0;

    double alpha() const { return ((argb >> 24) & 0xFF) / 255.0; }
    double red() const { return ((argb >> 16) & 0xFF) / 255.0; }
    double green() const { return ((argb >> 8) & 0xFF) / 255.0; }
    double blue() const { return (argb & 0xFF) / 255.0; }
    bool operator==(const Color&) const = default;
};

// A premultiplied ARGB32 pixel (Cairo's) with its alpha undone; fully
// transparent pixels come out as 0.
Color Unpremultiply(std::uint32_t premultiplied);

// "#AARRGGBB", "#RRGGBB" (opaque) and "0xAARRGGBB"; nothing for any other
// text, so that a misspelt colour paints nothing rather than black.
std::optional<Color> ParseColor(std::string_view text);

}  // namespace platform::gfx

#include "platform/gfx/Color.h"

#include <algorithm>
#include <charconv>

namespace platform::gfx {

Color Unpremultiply(std::uint32_t premultiplied) {
    const std::uint32_t a = premultiplied >> 24;
    if (a == 0) {
        return Color{0};
    }
    auto undo = [a](std::uint32_t c) { return std::min<std::uint32_t>((c * 255 + a / 2) / a, 255); };
    return Color{(a << 24) | (undo((premultiplied >> 16) & 0xFF) << 16) | (undo((premultiplied >> 8) & 0xFF) << 8) |
                 undo(premultiplied & 0xFF)};
}

std::optional<Color> ParseColor(std::string_view text) {
    std::string_view digits;
    if (text.starts_with('#')) {
        digits = text.substr(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        digits = text.substr(2);
    } else {
        return std::nullopt;
    }
    if (digits.size() != 8 && !(digits.size() == 6 && text.starts_with('#'))) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return Color{digits.size() == 6 ? (0xFF000000u | value) : value};
}

}  // namespace platform::gfx

#include "controls/skindra/TextPainter.h"

#include <algorithm>

#include "platform/gfx/Canvas.h"

namespace skindra {

bool DrawCentredText(Bitmap& target, const Rect& box, const std::string& text, const TextStyle& style,
                     COLORREF colour) {
    if (target.empty()) return true;
    // The controls' bitmaps are opaque, so their pixels read the same
    // premultiplied: the canvas draws on them in place.
    platform::gfx::Canvas canvas(
        platform::PaintTarget{target.pixels().data(), target.width(), target.height(), target.width() * 4});
    platform::gfx::TextStyle look;
    look.pixelSize = std::max(1, style.height);
    look.bold = style.bold;
    look.underline = style.underline;
    look.color = platform::gfx::Color{ToPixel(colour)};
    look.horizontal = platform::gfx::TextStyle::Align::Center;
    look.vertical = platform::gfx::TextStyle::Align::Center;
    canvas.drawText(text, platform::Rect{box.left, box.top, box.width(), box.height()}, look);
    return true;
}

}  // namespace skindra

#include "platform/gfx/TextMetrics.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/gfx/TextLayouts.h"

namespace platform::gfx {
namespace {

// An empty text has no layout of its own: its caret sits where the
// alignment puts the start of a line.
int EmptyCaretX(const Rect& area, const TextStyle& style) {
    switch (style.horizontal) {
        case TextStyle::Align::Center:
            return area.x + area.width / 2;
        case TextStyle::Align::End:
            return area.x + area.width - 1;
        case TextStyle::Align::Start:
            break;
    }
    return area.x;
}

}  // namespace

int TextCaretX(std::string_view text, const Rect& area, const TextStyle& style, std::size_t index) {
    if (text.empty() || area.width <= 0) return EmptyCaretX(area, style);
    PangoLayout* layout = TextLayouts::ofThisThread().layout(text, style, area.width, area.height);
    PangoRectangle position;
    pango_layout_index_to_pos(layout, static_cast<int>(std::min(index, text.size())), &position);
    return area.x + PANGO_PIXELS(position.x);
}

std::size_t TextIndexAt(std::string_view text, const Rect& area, const TextStyle& style, int x) {
    if (text.empty() || area.width <= 0) return 0;
    PangoLayout* layout = TextLayouts::ofThisThread().layout(text, style, area.width, area.height);
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout, (x - area.x) * PANGO_SCALE, 0, &index, &trailing);
    std::size_t at = static_cast<std::size_t>(std::max(index, 0));
    // `trailing` counts characters past the one hit.
    for (; trailing > 0 && at < text.size(); --trailing) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return std::min(at, text.size());
}

Rect TextExtent(std::string_view text, const TextStyle& style, int maxWidth) {
    if (text.empty() || maxWidth <= 0) return Rect{};
    TextStyle wrapped = style;
    wrapped.wrap = true;
    wrapped.horizontal = TextStyle::Align::Start;
    // As high as any text gets: nothing is cut.
    constexpr int kUnbounded = 1 << 20;
    PangoLayout* layout = TextLayouts::ofThisThread().layout(text, wrapped, maxWidth, kUnbounded);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    return Rect{0, 0, width, height};
}

}  // namespace platform::gfx

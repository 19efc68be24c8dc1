#include "platform/gfx/TextLayouts.h"

#include <pango/pangocairo.h>

#include <utility>

namespace platform::gfx {
namespace {

PangoAlignment PangoAlign(TextStyle::Align align) {
    switch (align) {
        case TextStyle::Align::Center:
            return PANGO_ALIGN_CENTER;
        case TextStyle::Align::End:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

TextLayouts& TextLayouts::ofThisThread() {
    thread_local TextLayouts layouts;
    return layouts;
}

// The thread's own font map (Pango keeps one per thread).
TextLayouts::TextLayouts() : _context(pango_font_map_create_context(pango_cairo_font_map_get_default())) {}

TextLayouts::~TextLayouts() {
    clear();
    g_object_unref(_context);
}

void TextLayouts::clear() {
    for (auto& [key, layout] : _layouts) g_object_unref(layout);
    _layouts.clear();
    for (auto& [key, coverage] : _coverages) {
        if (coverage.surface != nullptr) cairo_surface_destroy(coverage.surface);
    }
    _coverages.clear();
    _coveragePixels = 0;
}

int TextLayouts::Top(PangoLayout* layout, const TextStyle& style, int height) {
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    if (style.vertical == TextStyle::Align::Center) return (height - textHeight) / 2;
    if (style.vertical == TextStyle::Align::End) return height - textHeight;
    return 0;
}

cairo_surface_t* TextLayouts::coverage(std::string_view text, const TextStyle& style, int width, int height) {
    if (_coverages.size() >= 2 * kCapacity) clear();
    PangoLayout* shaped = layout(text, style, width, height);
    const std::tuple<Key, int, int> key{KeyOf(text, style, width, height), height, static_cast<int>(style.vertical)};
    Coverage& kept = _coverages[key];
    if (kept.surface != nullptr) return kept.surface;
    if (!std::exchange(kept.seen, true)) return nullptr;
    if (_coveragePixels + static_cast<long long>(width) * height > kCoveragePixels) {
        // Dropping the coverages alone keeps the layout just returned valid.
        for (auto& [other, coverage] : _coverages) {
            if (coverage.surface != nullptr) cairo_surface_destroy(coverage.surface);
            coverage.surface = nullptr;
        }
        _coveragePixels = 0;
    }
    kept.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(kept.surface);
    cairo_move_to(cr, 0, Top(shaped, style, height));
    pango_cairo_show_layout(cr, shaped);
    cairo_destroy(cr);
    cairo_surface_flush(kept.surface);
    _coveragePixels += static_cast<long long>(width) * height;
    return kept.surface;
}

TextLayouts::Key TextLayouts::KeyOf(std::string_view text, const TextStyle& style, int width, int height) {
    return Key{std::string(text), style.family,    style.pixelSize,
               style.bold,        style.underline, static_cast<int>(style.horizontal),
               style.wrap,        width,           style.wrap ? height : 0};
}

PangoLayout* TextLayouts::layout(std::string_view text, const TextStyle& style, int width, int height) {
    Key key = KeyOf(text, style, width, height);
    auto it = _layouts.find(key);
    if (it != _layouts.end()) {
        return it->second;
    }
    if (_layouts.size() >= kCapacity) {
        clear();
    }
    PangoLayout* layout = pango_layout_new(_context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family.c_str());
    pango_font_description_set_absolute_size(font, style.pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (style.underline) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_alignment(layout, PangoAlign(style.horizontal));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    if (style.wrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_height(layout, height * PANGO_SCALE);
    } else {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    _layouts.emplace(std::move(key), layout);
    return layout;
}

}  // namespace platform::gfx

#include "platform/gfx/TextLayouts.h"

#include <pango/pangocairo.h>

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
}

PangoLayout* TextLayouts::layout(std::string_view text, const TextStyle& style, int width, int height) {
    Key key{std::string(text), style.family,    style.pixelSize,
            style.bold,        style.underline, static_cast<int>(style.horizontal),
            style.wrap,        width,           style.wrap ? height : 0};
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

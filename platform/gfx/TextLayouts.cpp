#include "platform/gfx/TextLayouts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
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
    dropCoverages();
    _coverages.clear();
}

void TextLayouts::dropCoverages() {
    for (auto& [key, coverage] : _coverages) {
        if (coverage.ink && coverage.ink->surface != nullptr) cairo_surface_destroy(coverage.ink->surface);
        coverage.ink.reset();
    }
    _coveragePixels = 0;
}

int TextLayouts::Top(PangoLayout* layout, const TextStyle& style, int height) {
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    if (style.vertical == TextStyle::Align::Center) return (height - textHeight) / 2;
    if (style.vertical == TextStyle::Align::End) return height - textHeight;
    return 0;
}

const TextLayouts::Ink* TextLayouts::ink(std::string_view text, const TextStyle& style, int width, int height) {
    if (_coverages.size() >= 2 * kCapacity) clear();
    PangoLayout* shaped = layout(text, style, width, height);
    const std::tuple<Key, int, int> key{KeyOf(text, style, width, height), height, static_cast<int>(style.vertical)};
    Coverage& kept = _coverages[key];
    if (kept.ink) return &*kept.ink;
    if (!std::exchange(kept.seen, true)) return nullptr;
    if (_coveragePixels + static_cast<long long>(width) * height > kCoveragePixels) {
        // Dropping the coverages alone keeps the layout just returned valid.
        dropCoverages();
    }
    cairo_surface_t* box = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(box);
    cairo_move_to(cr, 0, Top(shaped, style, height));
    pango_cairo_show_layout(cr, shaped);
    cairo_destroy(cr);
    cairo_surface_flush(box);
    // Only the inked part is kept: painting costs by the pixels of the mask.
    const unsigned char* pixels = cairo_image_surface_get_data(box);
    const int stride = cairo_image_surface_get_stride(box);
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels[y * stride + x] == 0) continue;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    Ink& ink = kept.ink.emplace();
    if (right >= 0) {
        ink = Ink{cairo_image_surface_create(CAIRO_FORMAT_A8, right - left + 1, bottom - top + 1), left, top};
        cairo_surface_flush(ink.surface);
        unsigned char* inked = cairo_image_surface_get_data(ink.surface);
        const int inkedStride = cairo_image_surface_get_stride(ink.surface);
        for (int y = top; y <= bottom; ++y) {
            std::memcpy(inked + (y - top) * inkedStride, pixels + y * stride + left, right - left + 1);
        }
        cairo_surface_mark_dirty(ink.surface);
        _coveragePixels += static_cast<long long>(right - left + 1) * (bottom - top + 1);
    }
    cairo_surface_destroy(box);
    return &ink;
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

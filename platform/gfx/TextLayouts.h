#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/gfx/TextStyle.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace platform::gfx {

// Shaped text of one thread, kept between paints: shaping with Pango costs
// far more than drawing the glyphs, and a window paints the same few texts
// again and again. Layouts are kept per text, font, alignment and box; the
// colour is given when drawing. Bounded: the whole set is dropped when full.
class TextLayouts {
public:
    static TextLayouts& ofThisThread();
    ~TextLayouts();

    // The layout of a text set in a box `width` wide (and `height` high
    // when it wraps). Owned by the set; valid until the next call.
    PangoLayout* layout(std::string_view text, const TextStyle& style, int width, int height);

private:
    TextLayouts();
    void clear();

    using Key = std::tuple<std::string, std::string, int, bool, bool, int, bool, int, int>;
    static constexpr std::size_t kCapacity = 512;

    PangoContext* _context;
    std::map<Key, PangoLayout*> _layouts;
};

}  // namespace platform::gfx

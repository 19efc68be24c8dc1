#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/gfx/TextStyle.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::gfx {

// Shaped text of one thread, kept between paints: shaping with Pango costs
// far more than drawing the glyphs, and a window paints the same few texts
// again and again. Layouts are kept per text, font, alignment and box; the
// colour is given when drawing. A text drawn again in the same box is kept
// as its coverage too, which paints in one step where the glyphs take one
// each. Bounded: the whole set is dropped when full.
class TextLayouts {
public:
    static TextLayouts& ofThisThread();
    ~TextLayouts();

    // The layout of a text set in a box `width` wide (and `height` high
    // when it wraps). Owned by the set; valid until the next call.
    PangoLayout* layout(std::string_view text, const TextStyle& style, int width, int height);
    // The text set in a box of the size given, as an A8 coverage of that
    // size to paint its colour through; null the first time a text is set
    // in such a box (most texts drawn once are not drawn again). Owned by
    // the set; valid until the next call.
    cairo_surface_t* coverage(std::string_view text, const TextStyle& style, int width, int height);
    // Where the layout's first line starts in a box `height` high, as the
    // style's vertical alignment places it.
    static int Top(PangoLayout* layout, const TextStyle& style, int height);

private:
    TextLayouts();
    void clear();

    using Key = std::tuple<std::string, std::string, int, bool, bool, int, bool, int, int>;
    static constexpr std::size_t kCapacity = 512;
    static Key KeyOf(std::string_view text, const TextStyle& style, int width, int height);
    static constexpr long long kCoveragePixels = 4 << 20;

    struct Coverage {
        cairo_surface_t* surface = nullptr;
        bool seen = false;
    };

    PangoContext* _context;
    std::map<Key, PangoLayout*> _layouts;
    // By the layout's key with the box's height and vertical alignment.
    std::map<std::tuple<Key, int, int>, Coverage> _coverages;
    long long _coveragePixels = 0;
};

}  // namespace platform::gfx

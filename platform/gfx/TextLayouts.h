#pragma once

#include <map>
#include <optional>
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
    // What a text set in a box of the size given covers: an A8 coverage
    // of its inked part, which lies at (x, y) in the box; no surface when
    // it inks nothing there.
    struct Ink {
        cairo_surface_t* surface = nullptr;
        int x = 0;
        int y = 0;
    };
    // The ink of the text in such a box; null the first time a text is set
    // in it (most texts drawn once are not drawn again). Owned by the set;
    // valid until the next call.
    const Ink* ink(std::string_view text, const TextStyle& style, int width, int height);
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
        std::optional<Ink> ink;
        bool seen = false;
    };
    void dropCoverages();

    PangoContext* _context;
    std::map<Key, PangoLayout*> _layouts;
    // By the layout's key with the box's height and vertical alignment.
    std::map<std::tuple<Key, int, int>, Coverage> _coverages;
    long long _coveragePixels = 0;
};

}  // namespace platform::gfx

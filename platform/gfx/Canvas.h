#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageForm.h"
#include "platform/gfx/TextStyle.h"
#include "platform/window/PaintTarget.h"
#include "platform/window/WindowPlacement.h"

typedef struct _cairo cairo_t;
typedef union pixman_image pixman_image_t;

namespace platform::gfx {

// Drawing on a pixel buffer (a window's PaintTarget, or a surface of its
// own) with Cairo, and text with Pango. Coordinates are the buffer's
// pixels. Everything drawn stays inside the clip, which Clip narrows for
// its lifetime. Rectangles, unstretched pictures and kept text go to
// pixman directly while the clip is a rectangle: for a small window's few
// dozen drawings Cairo's path, clip and pattern set-up cost more than the
// pixels.
class Canvas {
public:
    // Draws into the caller's pixels, which must outlive the canvas.
    explicit Canvas(const PaintTarget& target);
    // A transparent buffer of its own.
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    PaintTarget target() const;
    // The canvas draws into exactly these pixels.
    bool drawsInto(const PaintTarget& target) const;
    int width() const { return _width; }
    int height() const { return _height; }

    // Narrows the clip to a rectangle (with round corners of the given
    // ellipse size, as the UI library's roundcorner gives them) until it
    // goes out of scope.
    class Clip {
    public:
        Clip(Canvas& canvas, const Rect& area, int roundWidth = 0, int roundHeight = 0);
        ~Clip();
        Clip(const Clip&) = delete;
        Clip& operator=(const Clip&) = delete;

    private:
        Canvas& _canvas;
        Rect _outer;
        bool _round;
    };

    // Until it goes out of scope, what is drawn replaces the pixels under
    // it instead of blending over them: a window's bottom layer laid this
    // way needs no clear beneath it. Only for drawings that set every pixel
    // of their place (a plain rectangle, a picture that ImageCovers).
    class Replace {
    public:
        explicit Replace(Canvas& canvas);
        ~Replace();
        Replace(const Replace&) = delete;
        Replace& operator=(const Replace&) = delete;

    private:
        Canvas& _canvas;
    };

    // Makes the area (inside the buffer) fully transparent, whatever the clip.
    void clear(const Rect& area);
    void fill(const Rect& area, Color color, int roundWidth = 0, int roundHeight = 0);
    // From `top` at the upper edge to `bottom` at the lower edge.
    void fillGradient(const Rect& area, Color top, Color bottom);
    // A border of `width` pixels inside the area.
    void stroke(const Rect& area, Color color, int width, int roundWidth = 0, int roundHeight = 0);
    // Makes what lies outside the round corners of the area transparent
    // (corners of the given ellipse size), for the pixels inside `within`
    // only: those just painted. Cheaper than clipping everything drawn to a
    // rounded shape.
    void cutCorners(const Rect& area, int roundWidth, int roundHeight, const Rect& within);
    void line(int x0, int y0, int x1, int y1, Color color, int width = 1);
    // The image, or the part `form.source` names, stretched over `dest`;
    // `form.corner` keeps the corners at their size (nine-slice) and
    // `form.fade` sets the opacity.
    void drawImage(const Image& image, const Rect& dest, const ImageForm& form);
    // drawImage sets every pixel of `dest`: the picture's part is valid,
    // unfaded, and no stretched band of the place is left without pixels.
    static bool ImageCovers(const Image& image, const Rect& dest, const ImageForm& form);
    void drawText(std::string_view text, const Rect& area, const TextStyle& style);

    // The straight ARGB of a pixel (alpha undone), for checks.
    Color pixel(int x, int y) const;
    // Writes the buffer as PNG; false when the file cannot be written.
    bool writePng(const std::filesystem::path& file) const;

private:
    // The part of `area` inside the buffer and the clip (width 0 when
    // none); nothing when a round clip leaves the drawing to Cairo.
    std::optional<Rect> directArea(const Rect& area) const;
    // `source` (or a solid `color` through `mask`) composited with pixman
    // over the part of `dest` that directArea gives, the source's (or
    // mask's) pixel (originX, originY) at dest's corner. False, with
    // nothing drawn, when Cairo must draw it.
    bool composite(cairo_surface_t* source, cairo_surface_t* mask, Color color, const Rect& dest, int originX,
                   int originY);

    cairo_surface_t* _surface;
    cairo_t* _cr;
    pixman_image_t* _pixels;
    int _width;
    int _height;
    Rect _clip;
    int _roundClips = 0;
    bool _replacing = false;
};

}  // namespace platform::gfx

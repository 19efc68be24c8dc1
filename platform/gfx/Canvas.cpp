#include "platform/gfx/Canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "platform/gfx/TextLayouts.h"

namespace platform::gfx {
namespace {

void SetColor(cairo_t* cr, Color color) {
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
}

// The source part stretched over a place at the origin of the size given,
// as the pattern to paint.
cairo_pattern_t* StretchedPart(cairo_surface_t* image, const Rect& source, int width, int height) {
    // A part of its own, so that stretching pads with the part's own edge
    // instead of blending in the neighbouring cell.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(image, source.x, source.y, source.width, source.height);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_surface_destroy(part);  // the pattern holds it
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, static_cast<double>(source.width) / width,
                            static_cast<double>(source.height) / height);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    const bool unscaled = source.width == width && source.height == height;
    cairo_pattern_set_filter(pattern, unscaled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    return pattern;
}

// Stretched cells kept as the pixels their filtering gave: a cell's pixels
// depend only on the picture, its part and the size, and filtering costs
// far more than copying. A cell is kept the second time it is drawn at a
// size, so an animation's passing sizes are not; past the budget the
// store starts again. One store per thread, as Cairo's objects are.
class StretchedCells {
public:
    static StretchedCells& ofThisThread() {
        thread_local StretchedCells cells;
        return cells;
    }
    ~StretchedCells() { clear(); }

    // The kept pixels of the cell, or null when it is not (yet) kept.
    cairo_surface_t* find(cairo_surface_t* image, const Rect& source, int width, int height) {
        const Key key{image, source.x, source.y, source.width, source.height, width, height};
        auto it = _kept.find(key);
        if (it != _kept.end()) return it->second;
        if (_seen.insert(key).second) return nullptr;
        if (_pixels + static_cast<long long>(width) * height > kBudgetPixels) clear();
        cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(cell);
        cairo_pattern_t* pattern = StretchedPart(image, source, width, height);
        cairo_set_source(cr, pattern);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_pattern_destroy(pattern);
        cairo_destroy(cr);
        cairo_surface_reference(image);  // its address stays this picture's while it is a key
        _pixels += static_cast<long long>(width) * height;
        _kept.emplace(key, cell);
        return cell;
    }

private:
    static constexpr long long kBudgetPixels = 4 << 20;
    using Key = std::tuple<cairo_surface_t*, int, int, int, int, int, int>;

    void clear() {
        for (auto& [key, cell] : _kept) {
            cairo_surface_destroy(cell);
            cairo_surface_destroy(std::get<0>(key));
        }
        _kept.clear();
        _seen.clear();
        _pixels = 0;
    }

    std::map<Key, cairo_surface_t*> _kept;
    std::set<Key> _seen;
    long long _pixels = 0;
};

// One cell of a nine-slice picture: the source part stretched over dest,
// from the cell's `kept` pixels when it has them.
void DrawCell(cairo_t* cr, cairo_surface_t* image, const Rect& source, const Rect& dest, cairo_surface_t* kept,
              double alpha) {
    const bool unscaled = source.width == dest.width && source.height == dest.height;
    if (kept != nullptr) {
        cairo_set_source_surface(cr, kept, dest.x, dest.y);
    } else if (unscaled) {
        // The picture itself moved into place: the rectangle filled takes
        // only the part, with no surface of the part to make.
        cairo_set_source_surface(cr, image, dest.x - source.x, dest.y - source.y);
    } else {
        cairo_pattern_t* pattern = StretchedPart(image, source, dest.width, dest.height);
        cairo_matrix_t matrix;
        cairo_pattern_get_matrix(pattern, &matrix);
        cairo_matrix_translate(&matrix, -dest.x, -dest.y);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);  // the context holds it
    }
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    if (alpha >= 1.0) {
        // Filling the cell's rectangle bounds it without a clip of its own.
        cairo_fill(cr);
    } else {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
}

// pixman's view of an image surface's pixels; null for a format it has
// no form of here.
pixman_image_t* PixmanImage(cairo_surface_t* surface) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
    pixman_format_code_t format;
    switch (cairo_image_surface_get_format(surface)) {
        case CAIRO_FORMAT_ARGB32:
            format = PIXMAN_a8r8g8b8;
            break;
        case CAIRO_FORMAT_RGB24:
            format = PIXMAN_x8r8g8b8;
            break;
        case CAIRO_FORMAT_A8:
            format = PIXMAN_a8;
            break;
        default:
            return nullptr;
    }
    cairo_surface_flush(surface);
    return pixman_image_create_bits_no_clear(format, cairo_image_surface_get_width(surface),
                                             cairo_image_surface_get_height(surface),
                                             reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                             cairo_image_surface_get_stride(surface));
}

// The colour premultiplied in 16 bits as Cairo rounds it, so that a pixel
// set here is the one Cairo would set.
pixman_color_t PixmanColor(Color color) {
    const double alpha = color.alpha();
    auto channel = [](double value) { return static_cast<std::uint16_t>(value * 65535.0 + 0.5); };
    return pixman_color_t{channel(color.red() * alpha), channel(color.green() * alpha), channel(color.blue() * alpha),
                          channel(alpha)};
}

// Width or height 0 or less when they do not meet.
Rect Intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    return Rect{left, top, std::min(a.x + a.width, b.x + b.width) - left,
                std::min(a.y + a.height, b.y + b.height) - top};
}

// A rectangle with quarter ellipses of the given size at its corners, as a
// rounded-rectangle region has them.
void RoundedPath(cairo_t* cr, const Rect& area, int roundWidth, int roundHeight) {
    const double rx = std::min(roundWidth / 2.0, area.width / 2.0);
    const double ry = std::min(roundHeight / 2.0, area.height / 2.0);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, area.x, area.y, area.width, area.height);
        return;
    }
    const double x = area.x, y = area.y, w = area.width, h = area.height;
    cairo_new_sub_path(cr);
    const struct {
        double cx, cy, from;
    } corners[] = {{x + w - rx, y + ry, -M_PI / 2},
                   {x + w - rx, y + h - ry, 0},
                   {x + rx, y + h - ry, M_PI / 2},
                   {x + rx, y + ry, M_PI}};
    for (const auto& c : corners) {
        cairo_save(cr);
        cairo_translate(cr, c.cx, c.cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, c.from, c.from + M_PI / 2);
        cairo_restore(cr);
    }
    cairo_close_path(cr);
}

}  // namespace

Canvas::Canvas(const PaintTarget& target)
    : _surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels), CAIRO_FORMAT_ARGB32,
                                                   target.width, target.height, target.stride)),
      _cr(cairo_create(_surface)),
      _pixels(PixmanImage(_surface)),
      _width(target.width),
      _height(target.height),
      _clip{0, 0, _width, _height} {}

Canvas::Canvas(int width, int height)
    : _surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      _cr(cairo_create(_surface)),
      _pixels(PixmanImage(_surface)),
      _width(width),
      _height(height),
      _clip{0, 0, _width, _height} {}

Canvas::~Canvas() {
    if (_pixels != nullptr) pixman_image_unref(_pixels);
    cairo_destroy(_cr);
    cairo_surface_destroy(_surface);
}

PaintTarget Canvas::target() const {
    cairo_surface_flush(_surface);
    return PaintTarget{reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(_surface)), _width, _height,
                       cairo_image_surface_get_stride(_surface)};
}

Canvas::Clip::Clip(Canvas& canvas, const Rect& area, int roundWidth, int roundHeight)
    : _canvas(canvas),
      _outer(canvas._clip),
      _round(roundWidth > 0 && roundHeight > 0 && area.width > 0 && area.height > 0) {
    cairo_save(canvas._cr);
    RoundedPath(canvas._cr, area, roundWidth, roundHeight);
    cairo_clip(canvas._cr);
    canvas._clip = Intersect(canvas._clip, area);
    if (_round) ++canvas._roundClips;
}

Canvas::Clip::~Clip() {
    cairo_restore(_canvas._cr);
    _canvas._clip = _outer;
    if (_round) --_canvas._roundClips;
}

Canvas::Replace::Replace(Canvas& canvas) : _canvas(canvas) {
    cairo_set_operator(canvas._cr, CAIRO_OPERATOR_SOURCE);
    canvas._replacing = true;
}

Canvas::Replace::~Replace() {
    cairo_set_operator(_canvas._cr, CAIRO_OPERATOR_OVER);
    _canvas._replacing = false;
}

std::optional<Rect> Canvas::directArea(const Rect& area) const {
    if (_roundClips > 0 || _pixels == nullptr) return std::nullopt;
    const Rect inside = Intersect(area, _clip);
    return inside.width > 0 && inside.height > 0 ? inside : Rect{};
}

bool Canvas::composite(cairo_surface_t* source, cairo_surface_t* mask, Color color, const Rect& dest, int originX,
                       int originY) {
    const std::optional<Rect> area = directArea(dest);
    if (!area) return false;
    if (area->width <= 0) return true;
    pixman_image_t* from = nullptr;
    if (source != nullptr) {
        from = PixmanImage(source);
    } else {
        const pixman_color_t solid = PixmanColor(color);
        from = pixman_image_create_solid_fill(&solid);
    }
    pixman_image_t* through = mask != nullptr ? PixmanImage(mask) : nullptr;
    const bool drawn = from != nullptr && (mask == nullptr || through != nullptr);
    if (drawn) {
        const int x = originX + area->x - dest.x, y = originY + area->y - dest.y;
        cairo_surface_flush(_surface);
        pixman_image_composite32(_replacing ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, from, through, _pixels, x, y, x, y,
                                 area->x, area->y, area->width, area->height);
        cairo_surface_mark_dirty_rectangle(_surface, area->x, area->y, area->width, area->height);
    }
    if (through != nullptr) pixman_image_unref(through);
    if (from != nullptr) pixman_image_unref(from);
    return drawn;
}

bool Canvas::drawsInto(const PaintTarget& target) const {
    return reinterpret_cast<unsigned char*>(target.pixels) == cairo_image_surface_get_data(_surface) &&
           target.width == _width && target.height == _height &&
           target.stride == cairo_image_surface_get_stride(_surface);
}

void Canvas::clear(const Rect& area) {
    const int left = std::max(area.x, 0), top = std::max(area.y, 0);
    const int right = std::min(area.x + area.width, _width), bottom = std::min(area.y + area.height, _height);
    if (left >= right || top >= bottom) return;
    // Zero bytes are transparent pixels; rows written directly cost a
    // fraction of a Cairo clear.
    cairo_surface_flush(_surface);
    unsigned char* pixels = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    for (int y = top; y < bottom; ++y) {
        std::memset(pixels + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(left) * 4, 0,
                    static_cast<std::size_t>(right - left) * 4);
    }
    cairo_surface_mark_dirty_rectangle(_surface, left, top, right - left, bottom - top);
}

void Canvas::fill(const Rect& area, Color color, int roundWidth, int roundHeight) {
    const std::optional<Rect> box = roundWidth > 0 && roundHeight > 0 ? std::nullopt : directArea(area);
    if (box) {
        if (box->width <= 0) return;
        // A rectangle under a rectangular clip: pixman sets or blends its rows.
        const pixman_color_t solid = PixmanColor(color);
        const pixman_rectangle16_t rectangle{static_cast<std::int16_t>(box->x), static_cast<std::int16_t>(box->y),
                                             static_cast<std::uint16_t>(box->width),
                                             static_cast<std::uint16_t>(box->height)};
        cairo_surface_flush(_surface);
        pixman_image_fill_rectangles(_replacing ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, _pixels, &solid, 1, &rectangle);
        cairo_surface_mark_dirty_rectangle(_surface, box->x, box->y, box->width, box->height);
        return;
    }
    SetColor(_cr, color);
    RoundedPath(_cr, area, roundWidth, roundHeight);
    cairo_fill(_cr);
}

void Canvas::fillGradient(const Rect& area, Color top, Color bottom) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, area.y, 0, area.y + area.height);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.red(), top.green(), top.blue(), top.alpha());
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.red(), bottom.green(), bottom.blue(), bottom.alpha());
    cairo_set_source(_cr, gradient);
    cairo_rectangle(_cr, area.x, area.y, area.width, area.height);
    cairo_fill(_cr);
    cairo_pattern_destroy(gradient);
}

void Canvas::stroke(const Rect& area, Color color, int width, int roundWidth, int roundHeight) {
    if (width <= 0) {
        return;
    }
    // The line's middle runs half a width inside the area, so the whole
    // border lies inside it.
    const double half = width / 2.0;
    SetColor(_cr, color);
    cairo_set_line_width(_cr, width);
    cairo_save(_cr);
    cairo_translate(_cr, half, half);
    RoundedPath(_cr, Rect{area.x, area.y, area.width - width, area.height - width}, roundWidth, roundHeight);
    cairo_restore(_cr);
    cairo_stroke(_cr);
}

void Canvas::cutCorners(const Rect& area, int roundWidth, int roundHeight, const Rect& within) {
    const int rx = std::min((roundWidth + 1) / 2, area.width / 2),
              ry = std::min((roundHeight + 1) / 2, area.height / 2);
    if (rx <= 0 || ry <= 0) {
        return;
    }
    // The top-left corner's coverage, rasterised once per size and thread;
    // the other corners are its mirror images.
    thread_local std::map<std::pair<int, int>, std::unique_ptr<Image>> masks;
    std::unique_ptr<Image>& mask = masks[{roundWidth, roundHeight}];
    if (!mask) {
        mask = std::make_unique<Image>(cairo_image_surface_create(CAIRO_FORMAT_A8, rx, ry));
        cairo_t* cr = cairo_create(mask->surface());
        RoundedPath(cr, Rect{0, 0, 2 * rx + 2, 2 * ry + 2}, roundWidth, roundHeight);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(mask->surface());
    }
    const unsigned char* coverage = cairo_image_surface_get_data(mask->surface());
    const int coverageStride = cairo_image_surface_get_stride(mask->surface());
    cairo_surface_flush(_surface);
    unsigned char* pixels = cairo_image_surface_get_data(_surface);
    const int stride = cairo_image_surface_get_stride(_surface);
    // Premultiplied pixels scale as a whole by the coverage; only pixels
    // painted afresh (inside `within`) are cut, so no pixel is cut twice.
    for (int my = 0; my < ry; ++my) {
        for (int mx = 0; mx < rx; ++mx) {
            const unsigned cover = coverage[my * coverageStride + mx];
            if (cover == 255) continue;
            const int xs[2] = {area.x + mx, area.x + area.width - 1 - mx};
            const int ys[2] = {area.y + my, area.y + area.height - 1 - my};
            for (const int y : ys) {
                for (const int x : xs) {
                    if (x < within.x || y < within.y || x >= within.x + within.width || y >= within.y + within.height ||
                        x < 0 || y < 0 || x >= _width || y >= _height) {
                        continue;
                    }
                    auto* pixel = reinterpret_cast<std::uint32_t*>(pixels + y * stride) + x;
                    std::uint32_t cut = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        cut |= ((((*pixel >> shift) & 0xFF) * cover + 127) / 255) << shift;
                    }
                    *pixel = cut;
                }
            }
        }
    }
    cairo_surface_mark_dirty(_surface);
}

void Canvas::line(int x0, int y0, int x1, int y1, Color color, int width) {
    SetColor(_cr, color);
    cairo_set_line_width(_cr, width);
    // Pixel centres, so that a one-pixel line covers one row of pixels.
    const double offset = width % 2 == 1 ? 0.5 : 0.0;
    cairo_move_to(_cr, x0 + (y0 == y1 ? 0.0 : offset), y0 + (y0 == y1 ? offset : 0.0));
    cairo_line_to(_cr, x1 + (y0 == y1 ? 0.0 : offset), y1 + (y0 == y1 ? offset : 0.0));
    cairo_stroke(_cr);
}

namespace {

// The edges of the nine cells of a picture's part drawn over a place:
// source and place columns and rows. Corners larger than the part or the
// place shrink to fit. Null when the part lies outside the picture.
struct NineSlice {
    int sx[4], sy[4], dx[4], dy[4];
};

std::optional<NineSlice> SliceOf(const Image& image, const Rect& dest, const ImageForm& form) {
    Rect source = form.source.value_or(Rect{0, 0, image.width(), image.height()});
    source.width = std::min(source.width, image.width() - source.x);
    source.height = std::min(source.height, image.height() - source.y);
    if (source.x < 0 || source.y < 0 || source.width <= 0 || source.height <= 0) {
        return std::nullopt;
    }
    if (source.width == dest.width && source.height == dest.height) {
        // Unstretched, the nine cells are the picture as it is.
        return NineSlice{{source.x, source.x, source.x + source.width, source.x + source.width},
                         {source.y, source.y, source.y + source.height, source.y + source.height},
                         {dest.x, dest.x, dest.x + dest.width, dest.x + dest.width},
                         {dest.y, dest.y, dest.y + dest.height, dest.y + dest.height}};
    }
    const int left = std::clamp(form.corner.left, 0, std::min(source.width, dest.width));
    const int right = std::clamp(form.corner.right, 0, std::min(source.width, dest.width) - left);
    const int top = std::clamp(form.corner.top, 0, std::min(source.height, dest.height));
    const int bottom = std::clamp(form.corner.bottom, 0, std::min(source.height, dest.height) - top);
    return NineSlice{{source.x, source.x + left, source.x + source.width - right, source.x + source.width},
                     {source.y, source.y + top, source.y + source.height - bottom, source.y + source.height},
                     {dest.x, dest.x + left, dest.x + dest.width - right, dest.x + dest.width},
                     {dest.y, dest.y + top, dest.y + dest.height - bottom, dest.y + dest.height}};
}

}  // namespace

void Canvas::drawImage(const Image& image, const Rect& dest, const ImageForm& form) {
    const std::optional<NineSlice> slice = SliceOf(image, dest, form);
    if (!slice) {
        return;
    }
    const auto& [sx, sy, dx, dy] = *slice;
    const double alpha = form.fade / 255.0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect source{sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]};
            const Rect cell{dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]};
            if (source.width <= 0 || source.height <= 0 || cell.width <= 0 || cell.height <= 0) continue;
            const bool unscaled = source.width == cell.width && source.height == cell.height;
            cairo_surface_t* kept =
                unscaled ? nullptr
                         : StretchedCells::ofThisThread().find(image.surface(), source, cell.width, cell.height);
            // Unfaded pixels ready as they are go straight to pixman.
            if (alpha >= 1.0 && (unscaled || kept != nullptr) &&
                composite(unscaled ? image.surface() : kept, nullptr, Color{}, cell, unscaled ? source.x : 0,
                          unscaled ? source.y : 0)) {
                continue;
            }
            DrawCell(_cr, image.surface(), source, cell, kept, alpha);
        }
    }
}

bool Canvas::ImageCovers(const Image& image, const Rect& dest, const ImageForm& form) {
    const std::optional<NineSlice> slice = SliceOf(image, dest, form);
    if (!slice || form.fade != 255) {
        return false;
    }
    for (int band = 0; band < 3; ++band) {
        if (slice->dx[band + 1] > slice->dx[band] && slice->sx[band + 1] <= slice->sx[band]) return false;
        if (slice->dy[band + 1] > slice->dy[band] && slice->sy[band + 1] <= slice->sy[band]) return false;
    }
    return true;
}

void Canvas::drawText(std::string_view text, const Rect& area, const TextStyle& style) {
    if (text.empty() || area.width <= 0 || area.height <= 0) {
        return;
    }
    SetColor(_cr, style.color);
    TextLayouts& layouts = TextLayouts::ofThisThread();
    if (const TextLayouts::Ink* ink = layouts.ink(text, style, area.width, area.height)) {
        // The ink lies inside the box: nothing falls outside it.
        if (ink->surface == nullptr) return;
        const Rect box{area.x + ink->x, area.y + ink->y, cairo_image_surface_get_width(ink->surface),
                       cairo_image_surface_get_height(ink->surface)};
        if (_replacing || !composite(nullptr, ink->surface, style.color, box, 0, 0)) {
            cairo_mask_surface(_cr, ink->surface, box.x, box.y);
        }
        return;
    }
    PangoLayout* layout = layouts.layout(text, style, area.width, area.height);
    cairo_save(_cr);
    cairo_rectangle(_cr, area.x, area.y, area.width, area.height);
    cairo_clip(_cr);
    cairo_move_to(_cr, area.x, area.y + TextLayouts::Top(layout, style, area.height));
    pango_cairo_show_layout(_cr, layout);
    cairo_restore(_cr);
}

Color Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return Color{0};
    }
    cairo_surface_flush(_surface);
    const auto* row = cairo_image_surface_get_data(_surface) + y * cairo_image_surface_get_stride(_surface);
    return Unpremultiply(reinterpret_cast<const std::uint32_t*>(row)[x]);
}

bool Canvas::writePng(const std::filesystem::path& file) const {
    cairo_surface_flush(_surface);
    return cairo_surface_write_to_png(_surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform::gfx

#include "controls/skindra/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

#include "platform/gfx/Color.h"
#include "platform/gfx/ImageCache.h"

namespace skindra {

Rect Rect::intersect(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? Rect{} : r;
}

Rect Rect::unite(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
}

Rect Rect::normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

Bitmap::Bitmap(int width, int height, Pixel fill)
    : _width(std::max(0, width)),
      _height(std::max(0, height)),
      _pixels(static_cast<std::size_t>(_width) * _height, fill) {}

namespace {

// A PNG through the process's image cache (decoded once), its premultiplied
// pixels turned back into the straight ones a bitmap holds.
Bitmap LoadPng(const std::filesystem::path& file) {
    const auto image = platform::gfx::ImageCache::shared().load(file);
    if (!image) return {};
    Bitmap bitmap(image->width(), image->height());
    bitmap.setHasAlpha(image->hasAlpha());
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x)
            bitmap.set(x, y, platform::gfx::Unpremultiply(image->pixel(x, y)).argb);
    }
    return bitmap;
}

}  // namespace

Bitmap Bitmap::load(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return {};
    if (file.extension() == ".png") {
        return LoadPng(file);
    }
    const cv::Mat image = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    if (image.empty() || image.depth() != CV_8U) {
        return {};
    }
    Bitmap bitmap(image.cols, image.rows);
    const int channels = image.channels();
    bitmap._hasAlpha = channels == 4;
    for (int y = 0; y < image.rows; ++y) {
        const std::uint8_t* in = image.ptr<std::uint8_t>(y);
        Pixel* out = bitmap.row(y);
        for (int x = 0; x < image.cols; ++x, in += channels) {
            const std::uint8_t b = in[0];
            const std::uint8_t g = channels >= 3 ? in[1] : b;
            const std::uint8_t r = channels >= 3 ? in[2] : b;
            const std::uint8_t a = channels == 4 ? in[3] : 0xFF;
            out[x] = Pixel(a) << 24 | Pixel(r) << 16 | Pixel(g) << 8 | b;
        }
    }
    return bitmap;
}

namespace {

// The part of a width x height copy from src (sx, sy) to (dx, dy) that lies inside
// both bitmaps; false when nothing does.
bool ClipCopy(const Bitmap& target, int& dx, int& dy, const Bitmap& src, int& sx, int& sy, int& width, int& height) {
    if (sx < 0) {
        dx -= sx;
        width += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        height += sy;
        sy = 0;
    }
    if (dx < 0) {
        sx -= dx;
        width += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        height += dy;
        dy = 0;
    }
    width = std::min({width, src.width() - sx, target.width() - dx});
    height = std::min({height, src.height() - sy, target.height() - dy});
    return width > 0 && height > 0;
}

std::uint32_t Mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return (over * alpha + under * (255 - alpha)) / 255;
}

}  // namespace

void FillRect(Bitmap& target, const Rect& rect, Pixel pixel) {
    const Rect r = rect.intersect(target.bounds());
    for (int y = r.top; y < r.bottom; ++y) {
        std::fill(target.row(y) + r.left, target.row(y) + r.right, pixel);
    }
}

void Copy(Bitmap& target, int dx, int dy, const Bitmap& src, int sx, int sy, int width, int height) {
    if (!ClipCopy(target, dx, dy, src, sx, sy, width, height)) return;
    for (int y = 0; y < height; ++y) {
        std::memcpy(target.row(dy + y) + dx, src.row(sy + y) + sx, static_cast<std::size_t>(width) * sizeof(Pixel));
    }
}

void CopyTransparent(Bitmap& target, int dx, int dy, const Bitmap& src, COLORREF key) {
    int sx = 0, sy = 0, width = src.width(), height = src.height();
    if (!ClipCopy(target, dx, dy, src, sx, sy, width, height)) return;
    const Pixel keyColour = ToPixel(key) & 0xFFFFFF;
    for (int y = 0; y < height; ++y) {
        const Pixel* in = src.row(sy + y) + sx;
        Pixel* out = target.row(dy + y) + dx;
        for (int x = 0; x < width; ++x) {
            if ((in[x] & 0xFFFFFF) != keyColour) out[x] = in[x] | 0xFF000000;
        }
    }
}

void DrawPremultiplied(Bitmap& target, int dx, int dy, const Bitmap& src) {
    int sx = 0, sy = 0, width = src.width(), height = src.height();
    if (!ClipCopy(target, dx, dy, src, sx, sy, width, height)) return;
    for (int y = 0; y < height; ++y) {
        const Pixel* in = src.row(sy + y) + sx;
        Pixel* out = target.row(dy + y) + dx;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = in[x] >> 24;
            Pixel p = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t over = (in[x] >> shift) & 0xFF;
                const std::uint32_t under = (out[x] >> shift) & 0xFF;
                p |= std::min<std::uint32_t>(255, over + under * (255 - a) / 255) << shift;
            }
            out[x] = p;
        }
    }
}

void BlendConstant(Bitmap& target, int dx, int dy, const Bitmap& src, int alpha) {
    int sx = 0, sy = 0, width = src.width(), height = src.height();
    if (!ClipCopy(target, dx, dy, src, sx, sy, width, height)) return;
    const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    for (int y = 0; y < height; ++y) {
        const Pixel* in = src.row(sy + y) + sx;
        Pixel* out = target.row(dy + y) + dx;
        for (int x = 0; x < width; ++x) {
            Pixel p = 0xFF000000;
            for (int shift = 0; shift < 24; shift += 8) {
                p |= Mix((in[x] >> shift) & 0xFF, (out[x] >> shift) & 0xFF, a) << shift;
            }
            out[x] = p;
        }
    }
}

void FrameRect(Bitmap& target, const Rect& rect, int thickness, Pixel pixel) {
    const int before = thickness / 2;
    const Rect outer{rect.left - before, rect.top - before, rect.right - before + thickness,
                     rect.bottom - before + thickness};
    FillRect(target, {outer.left, outer.top, outer.right, outer.top + thickness}, pixel);
    FillRect(target, {outer.left, outer.bottom - thickness, outer.right, outer.bottom}, pixel);
    FillRect(target, {outer.left, outer.top, outer.left + thickness, outer.bottom}, pixel);
    FillRect(target, {outer.right - thickness, outer.top, outer.right, outer.bottom}, pixel);
}

}  // namespace skindra

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "controls/skindra/Export.h"

namespace skindra {

// A colour as the controls' callers give it: 0x00BBGGRR (red in the low byte).
using COLORREF = std::uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return c & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

// A pixel as it is stored: 0xAARRGGBB, that is the bytes blue, green, red, alpha in
// memory, the X server's 32-bit layout.
using Pixel = std::uint32_t;
constexpr Pixel ToPixel(COLORREF c, int alpha = 0xFF) {
    return static_cast<Pixel>((alpha & 0xFF) << 24 | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
}
constexpr COLORREF ToColor(Pixel p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

struct SKINDRA_API Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect intersect(const Rect& o) const;
    Rect unite(const Rect& o) const;
    Rect normalized() const;
    bool operator==(const Rect&) const = default;
};

// The drawing surface of the controls and windows: width x height pixels, rows top
// down. What a Windows program holds as a bitmap in a memory device context.
class SKINDRA_API Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Pixel fill = 0xFF000000);

    int width() const { return _width; }
    int height() const { return _height; }
    Rect bounds() const { return {0, 0, _width, _height}; }
    bool empty() const { return _width == 0 || _height == 0; }
    Pixel* row(int y) { return _pixels.data() + static_cast<std::size_t>(y) * _width; }
    const Pixel* row(int y) const { return _pixels.data() + static_cast<std::size_t>(y) * _width; }
    Pixel at(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, Pixel p) { row(y)[x] = p; }
    std::vector<Pixel>& pixels() { return _pixels; }
    const std::vector<Pixel>& pixels() const { return _pixels; }
    // Whether the image carries its own alpha (a 32-bit PNG), drawn blended.
    bool hasAlpha() const { return _hasAlpha; }
    void setHasAlpha(bool hasAlpha) { _hasAlpha = hasAlpha; }

    // Reads a BMP or PNG file; an empty bitmap when it cannot be read.
    static Bitmap load(const std::filesystem::path& file);

private:
    int _width = 0;
    int _height = 0;
    bool _hasAlpha = false;
    std::vector<Pixel> _pixels;
};

// Drawing on bitmaps; every call clips to both bitmaps.
SKINDRA_API void FillRect(Bitmap& target, const Rect& rect, Pixel pixel);
// BitBlt with SRCCOPY: `src` from (sx, sy), width x height, to (dx, dy).
SKINDRA_API void Copy(Bitmap& target, int dx, int dy, const Bitmap& src, int sx, int sy, int width, int height);
// TransparentBlt: pixels of the key colour are left out.
SKINDRA_API void CopyTransparent(Bitmap& target, int dx, int dy, const Bitmap& src, COLORREF key);
// Per-pixel alpha drawing of a premultiplied image (AlphaBlend with AC_SRC_ALPHA).
SKINDRA_API void DrawPremultiplied(Bitmap& target, int dx, int dy, const Bitmap& src);
// AlphaBlend of `src` with a constant alpha (0..255) and no per-pixel alpha.
SKINDRA_API void BlendConstant(Bitmap& target, int dx, int dy, const Bitmap& src, int alpha);
// A 1-pixel wide rectangle outline `thickness` pixels thick, drawn inside `rect`
// from its top-left (a pen of that width centred on the outline, as GDI draws).
SKINDRA_API void FrameRect(Bitmap& target, const Rect& rect, int thickness, Pixel pixel);

}  // namespace skindra

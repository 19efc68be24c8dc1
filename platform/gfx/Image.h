#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::gfx {

// A decoded picture: a Cairo image surface in premultiplied ARGB32, owned.
class Image {
public:
    // Decodes a PNG file; null (with the reason in `error`) when it cannot.
    static std::unique_ptr<Image> loadPng(const std::filesystem::path& file, std::string& error);
    // Takes over a surface of the caller.
    explicit Image(cairo_surface_t* surface);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const;
    int height() const;
    // Whether the picture has an alpha channel (a PNG with one).
    bool hasAlpha() const;
    // A pixel, premultiplied ARGB32 (opaque for a picture without alpha).
    std::uint32_t pixel(int x, int y) const;
    cairo_surface_t* surface() const { return _surface; }

private:
    cairo_surface_t* _surface;
};

}  // namespace platform::gfx

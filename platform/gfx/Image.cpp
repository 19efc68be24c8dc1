#include "platform/gfx/Image.h"

#include <cairo.h>

namespace platform::gfx {

std::unique_ptr<Image> Image::loadPng(const std::filesystem::path& file, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_unique<Image>(surface);
}

Image::Image(cairo_surface_t* surface) : _surface(surface) {}

Image::~Image() { cairo_surface_destroy(_surface); }

int Image::width() const { return cairo_image_surface_get_width(_surface); }

int Image::height() const { return cairo_image_surface_get_height(_surface); }

bool Image::hasAlpha() const { return cairo_image_surface_get_format(_surface) == CAIRO_FORMAT_ARGB32; }

std::uint32_t Image::pixel(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(_surface) + y * cairo_image_surface_get_stride(_surface);
    const std::uint32_t value = reinterpret_cast<const std::uint32_t*>(row)[x];
    return hasAlpha() ? value : (value | 0xFF000000u);
}

}  // namespace platform::gfx

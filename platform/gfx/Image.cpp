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

}  // namespace platform::gfx

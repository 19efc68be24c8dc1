#pragma once

// The floor the paint benchmarks are set beside: the same number of pixels
// copied from one Cairo image surface to another.

#include <cairo.h>

#include <cstdint>

namespace lumo::bench {

class CairoCopy {
public:
    CairoCopy(int width, int height)
        : _source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          _target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        // Pixels of its own: Cairo skips copying a surface it knows is clear.
        cairo_surface_flush(_source);
        unsigned char* data = cairo_image_surface_get_data(_source);
        const int stride = cairo_image_surface_get_stride(_source);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                reinterpret_cast<std::uint32_t*>(data + y * stride)[x] =
                    0xFF000000u | static_cast<std::uint32_t>(x * 7 + y * 13);
        }
        cairo_surface_mark_dirty(_source);
        _cr = cairo_create(_target);
        cairo_set_operator(_cr, CAIRO_OPERATOR_SOURCE);
    }
    ~CairoCopy() {
        cairo_destroy(_cr);
        cairo_surface_destroy(_target);
        cairo_surface_destroy(_source);
    }
    CairoCopy(const CairoCopy&) = delete;
    CairoCopy& operator=(const CairoCopy&) = delete;

    // One copy of the whole surface.
    void operator()() {
        cairo_set_source_surface(_cr, _source, 0, 0);
        cairo_paint(_cr);
        cairo_surface_flush(_target);
    }

private:
    cairo_surface_t* _source;
    cairo_surface_t* _target;
    cairo_t* _cr = nullptr;
};

}  // namespace lumo::bench

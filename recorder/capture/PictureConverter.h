#pragma once

#include <cstdint>
#include <vector>

#include "recorder/capture/Geometry.h"
#include "recorder/capture/ScreenGrab.h"

struct AVFrame;
struct SwsContext;

namespace scrivo {

// Turns grabbed BGRX pixels into the encoder picture's format, scaled into `target`
// (a rectangle of the picture whose corners lie on even pixels). A picture of the
// grab's own size in 4:2:0 takes OpenCV's SIMD conversion, several times quicker
// than swscale's for these pixels (the bulk of a busy screen's cost); anything
// scaled goes through swscale with bicubic filtering.
class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // False when no converter could be made for these sizes and formats.
    bool convert(const GrabbedImage& image, const Rect& target, AVFrame* picture);

private:
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> planar_;  // the I420 picture before it is placed into the frame
};

}  // namespace scrivo

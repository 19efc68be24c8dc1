#include "recorder/capture/PictureConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <opencv2/imgproc.hpp>

#include "recorder/base/RecorderLog.h"

namespace scrivo {
namespace {

void CopyPlane(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width, int height) {
    for (int row = 0; row < height; ++row) {
        std::memcpy(to + ptrdiff_t(row) * toStride, from + ptrdiff_t(row) * fromStride, size_t(width));
    }
}

}  // namespace

PictureConverter::~PictureConverter() { sws_freeContext(scaler_); }

bool PictureConverter::convert(const GrabbedImage& image, const Rect& target, AVFrame* picture) {
    const AVPixelFormat format = AVPixelFormat(picture->format);
    if (format == AV_PIX_FMT_YUV420P && image.width == target.width() && image.height == target.height()) {
        // OpenCV's BGRA to I420 is SIMD and gives BT.601 studio range, as swscale does.
        const cv::Mat source(image.height, image.width, CV_8UC4, const_cast<uint8_t*>(image.pixels), image.stride);
        planar_.resize(size_t(image.width) * image.height * 3 / 2);
        cv::Mat planar(image.height * 3 / 2, image.width, CV_8UC1, planar_.data());
        cv::cvtColor(source, planar, cv::COLOR_BGRA2YUV_I420);
        const uint8_t* y = planar_.data();
        const uint8_t* u = y + ptrdiff_t(image.width) * image.height;
        const uint8_t* v = u + ptrdiff_t(image.width / 2) * (image.height / 2);
        CopyPlane(y, image.width, picture->data[0] + ptrdiff_t(target.top) * picture->linesize[0] + target.left,
                  picture->linesize[0], image.width, image.height);
        const int chromaLeft = target.left / 2;
        const ptrdiff_t chromaTop = target.top / 2;
        CopyPlane(u, image.width / 2, picture->data[1] + chromaTop * picture->linesize[1] + chromaLeft,
                  picture->linesize[1], image.width / 2, image.height / 2);
        CopyPlane(v, image.width / 2, picture->data[2] + chromaTop * picture->linesize[2] + chromaLeft,
                  picture->linesize[2], image.width / 2, image.height / 2);
        return true;
    }
    scaler_ = sws_getCachedContext(scaler_, image.width, image.height, AV_PIX_FMT_BGR0, target.width(), target.height(),
                                   format, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
        SCRIVO_ERROR("no scaler for " << image.width << "x" << image.height);
        return false;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    uint8_t* planes[4] = {};
    for (int plane = 0; plane < 4 && picture->data[plane] != nullptr; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int x = chroma ? target.left >> desc->log2_chroma_w : target.left;
        const int y = chroma ? target.top >> desc->log2_chroma_h : target.top;
        // Interleaved chroma (NV12) holds two bytes per sample.
        int step = 1;
        for (int c = desc->nb_components - 1; c >= 0; --c) {
            if (desc->comp[c].plane == plane) {
                step = desc->comp[c].step;
            }
        }
        planes[plane] = picture->data[plane] + ptrdiff_t(y) * picture->linesize[plane] + ptrdiff_t(x) * step;
    }
    const uint8_t* const source[4] = {image.pixels, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {image.stride, 0, 0, 0};
    sws_scale(scaler_, source, sourceStride, 0, image.height, planes, picture->linesize);
    return true;
}

}  // namespace scrivo

#include "recorder/capture/PictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_from_argb.h>

#include "recorder/base/RecorderLog.h"

namespace scrivo {

PictureConverter::~PictureConverter() { sws_freeContext(scaler_); }

bool PictureConverter::convert(const GrabbedImage& image, const Rect& target, AVFrame* picture) {
    const AVPixelFormat format = AVPixelFormat(picture->format);
    if (format == AV_PIX_FMT_YUV420P && image.width == target.width() && image.height == target.height()) {
        // libyuv's "ARGB" is BGRA in memory; both it and swscale give BT.601 studio range.
        uint8_t* y = picture->data[0] + ptrdiff_t(target.top) * picture->linesize[0] + target.left;
        uint8_t* u = picture->data[1] + ptrdiff_t(target.top / 2) * picture->linesize[1] + target.left / 2;
        uint8_t* v = picture->data[2] + ptrdiff_t(target.top / 2) * picture->linesize[2] + target.left / 2;
        return libyuv::ARGBToI420(image.pixels, image.stride, y, picture->linesize[0], u, picture->linesize[1], v,
                                  picture->linesize[2], image.width, image.height) == 0;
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

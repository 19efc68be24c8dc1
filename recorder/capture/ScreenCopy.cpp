#include "recorder/capture/ScreenCopy.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>

#include "recorder/base/RecorderLog.h"
#include "recorder/base/ServiceReporter.h"
#include "recorder/capture/CaptureState.h"

namespace scrivo {
namespace {

int even(int v) { return v & ~1; }

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) {
        return {};
    }
    return r;
}

// Maps v from a span of `from` units onto one of `to` units.
int scaleCoord(int v, int from, int to) { return from > 0 ? int(int64_t(v) * to / from) : 0; }

}  // namespace

ScreenCopy::ScreenCopy(ServiceReporter& reporter) : reporter_(reporter) { captor_ = createScreenCaptor(connection_); }

ScreenCopy::~ScreenCopy() = default;

bool ScreenCopy::plan(const CaptureState::Values& state, const std::vector<Rect>& monitors, AVFrame* picture,
                      Plan& out) {
    const int count = static_cast<int>(monitors.size());
    const Size screen = connection_.screenSize();

    const Size capture{roundTo4(state.captureRect.width()), roundTo4(state.captureRect.height())};
    Rect source;
    Rect placed;  // in capture-picture coordinates
    if (state.areaRecording) {
        source = {state.captureRect.left, state.captureRect.top, state.captureRect.left + capture.width,
                  state.captureRect.top + capture.height};
        placed = {0, 0, capture.width, capture.height};
    } else {
        const Rect monitor =
            count > 0 ? monitors[monitorIndex(state.selectedScreen, count)] : Rect{0, 0, screen.width, screen.height};
        source = {roundTo4(monitor.left), roundTo4(monitor.top), roundTo4(monitor.left) + roundTo4(monitor.width()),
                  roundTo4(monitor.top) + roundTo4(monitor.height())};
        placed = fitMonitor({source.width(), source.height()}, capture);
    }
    // Only what lies on the screen can be read; the rest of the picture stays black.
    const Rect visible = intersect(source, {0, 0, screen.width, screen.height});
    if (visible.width() <= 0 || capture.width <= 0 || capture.height <= 0) {
        return false;
    }
    const Rect placedVisible{placed.left + scaleCoord(visible.left - source.left, source.width(), placed.width()),
                             placed.top + scaleCoord(visible.top - source.top, source.height(), placed.height()),
                             placed.left + scaleCoord(visible.right - source.left, source.width(), placed.width()),
                             placed.top + scaleCoord(visible.bottom - source.top, source.height(), placed.height())};
    // 4:2:0 pictures take whole chroma samples, so the target starts and ends on even pixels.
    out.source = visible;
    out.target = {even(scaleCoord(placedVisible.left, capture.width, picture->width)),
                  even(scaleCoord(placedVisible.top, capture.height, picture->height)),
                  even(scaleCoord(placedVisible.right, capture.width, picture->width)),
                  even(scaleCoord(placedVisible.bottom, capture.height, picture->height))};
    return out.target.width() > 0 && out.target.height() > 0;
}

int ScreenCopy::capture(AVFrame* picture) {
    if (connection_.lost()) {
        // Nothing more to read; the host ends the recording in order.
        if (!lossLogged_) SCRIVO_ERROR("the X server is gone: no more pictures");
        lossLogged_ = true;
        return -1;
    }
    const CaptureState::Values state = CaptureState::instance().get();
    const std::vector<Rect> monitors = connection_.monitors();
    const int count = static_cast<int>(monitors.size());
    if (monitorCountSeen_ >= 0 && count < monitorCountSeen_ && state.selectedScreen > count) {
        reporter_.report(kStatusMonitorGone);
        return kMonitorGone;
    }
    monitorCountSeen_ = count;
    if (!captor_) {
        return -1;
    }
    Plan p;
    if (!plan(state, monitors, picture, p)) {
        return -1;
    }
    GrabbedImage image;
    int size = 0;
    if (!captor_->queryFrame(p.source, image, size)) {
        SCRIVO_WARN("screen grab of " << p.source.width() << "x" << p.source.height() << " failed");
        return -1;
    }
    if (size < 0) {
        // The captor set itself up again: this picture is skipped, the next one is whole.
        havePicture_ = false;
        lastTarget_ = {};
        return -1;
    }
    const bool layoutChanged = !(p.target == lastTarget_);
    if (size == 0) {
        if (havePicture_ && !layoutChanged && !overlaysChanged()) {
            return kUnchanged;
        }
        // The captor's pixels may carry the last overlays: take the screen afresh.
        if (!captor_->grab(p.source, image)) {
            SCRIVO_WARN("screen grab of " << p.source.width() << "x" << p.source.height() << " failed");
            return -1;
        }
    }
    for (const auto& overlay : overlays_) {
        overlay->draw(image, p.source.left, p.source.top);
    }
    if (layoutChanged) {
        // The bars around a fitted monitor stay black; they are painted once per layout.
        const ptrdiff_t linesizes[4] = {picture->linesize[0], picture->linesize[1], picture->linesize[2],
                                        picture->linesize[3]};
        av_image_fill_black(picture->data, linesizes, AVPixelFormat(picture->format), AVCOL_RANGE_MPEG, picture->width,
                            picture->height);
        lastTarget_ = p.target;
    }
    if (!converter_.convert(image, p.target, picture)) {
        return -1;
    }
    havePicture_ = true;
    return 0;
}

bool ScreenCopy::overlaysChanged() {
    return std::any_of(overlays_.begin(), overlays_.end(), [](const auto& overlay) { return overlay->changed(); });
}

}  // namespace scrivo

#pragma once

#include <memory>
#include <vector>

#include "recorder/capture/CaptureState.h"
#include "recorder/capture/Geometry.h"
#include "recorder/capture/IPictureOverlay.h"
#include "recorder/capture/PictureConverter.h"
#include "recorder/capture/ScreenGrab.h"

struct AVFrame;

namespace scrivo {

class ServiceReporter;

// The screen-copy path of the recording thread: each picture copies the capture
// rectangle (area recording) or the selected monitor fitted into the rectangle's
// shape, lets the overlays draw, and scales it straight into the encoder picture.
// When the captor tells that nothing changed on the screen and no overlay would draw
// anything new, the encoder picture is kept as it is.
class ScreenCopy {
public:
    static constexpr int kMonitorGone = -12345;
    // The encoder picture already holds what the screen shows.
    static constexpr int kUnchanged = 1;

    explicit ScreenCopy(ServiceReporter& reporter);
    ~ScreenCopy();
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    // Overlays draw in the order they were added.
    void addOverlay(std::unique_ptr<IPictureOverlay> overlay) { overlays_.push_back(std::move(overlay)); }
    const X11Connection& connection() const { return connection_; }

    // 0 with a new picture, kUnchanged when the encoder picture was kept as it is, -1
    // when this picture was skipped, kMonitorGone when the selected monitor went away
    // (reported to the service).
    int capture(AVFrame* picture);

    const char* captorName() const { return captor_ ? captor_->name() : "none"; }

private:
    struct Plan {
        Rect source;  // screen pixels to grab
        Rect target;  // where they land in the encoder picture
    };
    bool plan(const CaptureState::Values& state, const std::vector<Rect>& monitors, AVFrame* picture, Plan& out);

    ServiceReporter& reporter_;
    X11Connection connection_;
    std::unique_ptr<IScreenCaptor> captor_;
    bool overlaysChanged();

    std::vector<std::unique_ptr<IPictureOverlay>> overlays_;
    bool havePicture_ = false;  // the encoder picture holds the last picture
    int monitorCountSeen_ = -1;
    bool lossLogged_ = false;  // the loss of the X server was logged
    PictureConverter converter_;
    Rect lastTarget_;
};

}  // namespace scrivo

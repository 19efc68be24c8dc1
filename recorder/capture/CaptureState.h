#pragma once

#include <mutex>

#include "recorder/capture/Geometry.h"

namespace scrivo {

// The capture geometry shared by every recorder of the process: the capture rectangle,
// whether exactly that rectangle is copied (area recording), the selected monitor and
// whether the monitor showing a slide show is followed. Set from the host's thread,
// read on the recording thread.
class CaptureState {
public:
    struct Values {
        Rect captureRect{0, 0, 200, 200};
        bool areaRecording = false;
        int selectedScreen = 0;
        bool followPpt = false;
    };

    static CaptureState& instance();

    Values get() const;
    void setCaptureRect(const Rect& rect, bool areaRecording);
    void setSelectedScreen(int screenNumber);
    void setFollowPpt(bool follow);

private:
    mutable std::mutex mutex_;  // guards values_
    Values values_;
};

}  // namespace scrivo

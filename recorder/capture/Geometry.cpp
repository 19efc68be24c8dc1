#include "recorder/capture/Geometry.h"

#include <cstddef>

namespace scrivo {
namespace {

struct ProfileRow {
    OutputProfile profile;
    int numerator, denominator;
};

const ProfileRow kProfiles[] = {
    {{720, 10, "40", 0}, 5, 3},
    {{1080, 20, "23", 1}, 3, 1},
    {{540, 10, "44", 2}, 1, 1},
    {{900, 20, "30", 3}, 2, 1},
};
const OutputProfile kOtherProfile{1080, 0, nullptr, -1};

}  // namespace

int OutputProfile::bitRate(int width, int height) const {
    if (level < 0) {
        return 0;
    }
    const ProfileRow& row = kProfiles[level];
    return width * height * row.numerator / row.denominator;
}

const OutputProfile& outputProfile(int qualityLevel) {
    if (qualityLevel >= 0 && qualityLevel <= 3) {
        return kProfiles[qualityLevel].profile;
    }
    return kOtherProfile;
}

Rect roundedArea(const Rect& area) {
    return {area.left, area.top, area.left + area.width() / 4 * 4, area.top + area.height() / 4 * 4};
}

Size capLines(Size size, int cap, const Rect& capture) {
    if (size.height > cap && capture.height() > 0) {
        const int width = static_cast<int>(capture.width() / (capture.height() / double(cap)));
        return {roundTo4(width), cap};
    }
    return {roundTo4(size.width), roundTo4(size.height)};
}

Rect fitMonitor(Size monitor, Size capture) {
    if (monitor.width <= 0 || monitor.height <= 0 || capture.height <= 0) {
        return {0, 0, capture.width, capture.height};
    }
    // Single precision, as the picture's placement has always been computed.
    const float captureAspect = float(capture.width) / float(capture.height);
    const float monitorAspect = float(monitor.width) / float(monitor.height);
    if (captureAspect >= monitorAspect) {
        const int drawn = static_cast<int>(float(capture.height) / float(monitor.height) * float(monitor.width));
        const int x = (capture.width - drawn) / 2;
        return {x, 0, x + drawn, capture.height};
    }
    const int drawn = static_cast<int>(float(capture.width) / float(monitor.width) * float(monitor.height));
    const int y = (capture.height - drawn) / 2;
    return {0, y, capture.width, y + drawn};
}

Rect defaultCaptureRect(const std::vector<Rect>& monitors) {
    for (std::size_t i = 0; i < monitors.size() && i < 10; ++i) {
        if (monitors[i].right >= 1 && monitors[i].bottom > 0) {
            return monitors[i];
        }
    }
    return {0, 0, 200, 200};
}

int monitorIndex(int screenNumber, int monitorCount) {
    return screenNumber >= 1 && screenNumber <= monitorCount ? screenNumber - 1 : 0;
}

}  // namespace scrivo

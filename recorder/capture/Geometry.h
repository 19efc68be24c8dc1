#pragma once

#include <vector>

#include "common/screen/ScreenRect.h"

namespace scrivo {

using lumo::screen::Rect;
using lumo::screen::Size;

// Picture sizes are kept to multiples of 4, rounded toward zero.
inline int roundTo4(int v) { return v / 4 * 4; }

// Encoder settings of a quality level: pictures at most lineCap lines high (wider
// pictures keep the capture rectangle's aspect), the frame rate, the bit rate for
// hardware encoders and the software encoder's "crf".
struct OutputProfile {
    int lineCap;
    int frameRate;  // 0: unchanged
    int bitRate(int width, int height) const;
    const char* crf;  // null: none
    int level;
};
// The profile of a quality level 0..3; any other level caps at 1080 lines only.
const OutputProfile& outputProfile(int qualityLevel);

// The capture rectangle of an area: left and top kept, width and height rounded to 4.
Rect roundedArea(const Rect& area);

// A picture of the given size that is more than `cap` lines high is brought down to
// `cap` lines, its width following the capture rectangle's aspect; sizes rounded to 4.
Size capLines(Size size, int cap, const Rect& capture);

// Where a monitor lands when it is fitted into a capture picture of the given size,
// keeping its aspect and centred (bars left and right, or above and below).
Rect fitMonitor(Size monitor, Size capture);

// The first usable monitor rectangle of up to ten, else (0, 0, 200, 200).
Rect defaultCaptureRect(const std::vector<Rect>& monitors);

// The monitor that a 1-based screen number selects (the first when out of range).
int monitorIndex(int screenNumber, int monitorCount);

}  // namespace scrivo

#pragma once

#include <atomic>

namespace scrivo {

// The four cursor-effect switches and the last mouse click, shared by every recorder
// of the process; the screen copy's cursor drawing reads them.
struct CursorSettings {
    std::atomic<int> mouseShow{0};
    std::atomic<int> clickShow{0};
    std::atomic<int> lightShow{0};
    std::atomic<int> mouseSize{100};
    std::atomic<int> lastClickMessage{0};
    // The frame of the six-picture click cycle, running across recordings.
    std::atomic<int> clickFrameIndex{0};

    static CursorSettings& instance();
};

}  // namespace scrivo

#include <new>

#include "recorder/CRecordH264_Sink.h"
#include "recorder/CRecordMp4_Sink.h"
#include "recorder/IRecordMp4.h"
#include "recorder/capture/CaptureState.h"

// The host's window is handed to the recorder, which captures the whole display
// (a target window has no meaning for the X11 screen copy).
SCRIVO_API scrivo::IRecordMp4* create_screen_record(void* window) {
    return new (std::nothrow) scrivo::CRecordMp4_Sink(window);
}

SCRIVO_API scrivo::IRecordMp4* create_screen_h246_record(void* window) {
    return new (std::nothrow) scrivo::CRecordH264_Sink(window);
}

SCRIVO_API uint64_t get_desktop_size() {
    const scrivo::Rect rect = scrivo::CaptureState::instance().get().captureRect;
    const auto width = static_cast<uint32_t>(scrivo::roundTo4(rect.width()));
    const auto height = static_cast<uint32_t>(scrivo::roundTo4(rect.height()));
    return uint64_t(width) | (uint64_t(height) << 32);
}

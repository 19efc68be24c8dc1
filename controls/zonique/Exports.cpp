// The exported functions of Zonique, and what happens when it is loaded: its log opens
// beside the host program ("log/Zonique.log").
#include <exception>

#include "common/log/LogFront.h"
#include "common/log/LogModule.h"
#include "common/log/LogSink.h"
#include "common/log/LogStreamWrite.h"
#include "common/screen/ScreenLog.h"
#include "common/screen/X11Connection.h"
#include "controls/skindra/Resources.h"
#include "controls/zonique/CCapDlg.h"
#include "platform/Module.h"

// The rectangle as the host receives it: a RECT, four ints returned by value.
struct CaptureRect {
    int left, top, right, bottom;
};

namespace {

void WriteScreenLine(lumo::screen::ScreenLogLevel level, const std::string& text) {
    Log::Write(level == lumo::screen::ScreenLogLevel::Error  ? Log::Level::Error
               : level == lumo::screen::ScreenLogLevel::Warn ? Log::Level::Warning
                                                             : Log::Level::Info,
               "Zonique: ", text);
}

struct ZoniqueLibrary {
    ZoniqueLibrary() {
        const std::string file = (platform::Module::programDir() / "log" / "Zonique.log").string();
        Log_Cfg_T config(file.c_str(), "Zonique Logging File!", 0);
        config.set_level(15);
        log_open_cfg(&config);
        LogSink::SetNarrowHandler(log_stream_write);
        lumo::screen::setScreenLogSink(&WriteScreenLine);
    }
};

const ZoniqueLibrary g_library;

}  // namespace

#define ZONIQUE_API extern "C" __attribute__((visibility("default")))

// Runs the picker on the calling thread and answers the tracker's rectangle when it
// ended, in the overlay's (virtual-screen) coordinates: the selection, (0, 0, 0, 0)
// for "取消", (-10, -10, -10, -10) for Esc or a right click with nothing selected.
ZONIQUE_API CaptureRect InitCaptureDlg() {
    // The picker's resources lie in "zonique" beside the library.
    const skindra::ModuleStateScope module(platform::Module::ownPath().parent_path() / "zonique");
    try {
        lumo::screen::X11Connection connection;
        if (!connection.isOpen()) {
            Log::Error("Zonique: no X display: nothing can be picked");
            return {0, 0, 0, 0};
        }
        zonique::CCapDlg dialog(connection);
        const skindra::Rect r = dialog.DoModal();
        Log::Info("Zonique: picked (", r.left, ", ", r.top, ", ", r.right, ", ", r.bottom, ")");
        return {r.left, r.top, r.right, r.bottom};
    } catch (const std::exception& e) {
        Log::Error("Zonique: the picker failed: ", e.what());
        return {0, 0, 0, 0};
    }
}

// Kept for the hosts that look them up; they do nothing.
ZONIQUE_API int GetScreenBitmapHandle() { return 0; }
ZONIQUE_API int GetRectBitmapHandle() { return 0; }

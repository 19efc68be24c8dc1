// Loadmere, the start-up splash: shows one window while the product starts,
// until another program closes it with WM_CLOSE. Its first argument picks
// the window: 0 the tip strip at the top of the screen, 1 the centred
// preload window, 2 the tip strip with its second set of frames.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/app/NarrowLogHandler.h"
#include "common/log/Log.h"
#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "launcher/CDuiFrameWnd.h"
#include "launcher/CTimeWnd.h"
#include "launcher/SplashMode.h"
#include "platform/CrashHandler.h"
#include "platform/Module.h"
#include "platform/NamedMutex.h"
#include "platform/display/DisplayDpi.h"
#include "platform/display/Monitors.h"
#include "platform/ui/LayoutBuilder.h"

namespace {

// Every level is written: the splash writes only information lines, which
// the record's default mask (critical, error, warning) would drop.
void OpenLog() {
    Log_Cfg_T cfg("log/qorv_start.log", "Marlune Logging File!", 0);
    cfg.set_level(-1);
    log_open_cfg(&cfg);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandler);
}

std::string WholeCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;
    return line;
}

// The desktop window's rectangle: the primary monitor, which XRandR lists
// first; empty without a display.
platform::MonitorRect DesktopRect() {
    const auto monitors = platform::ReadMonitors();
    return monitors.empty() ? platform::MonitorRect{} : monitors.front();
}

// Creates the window; a layout that cannot be built leaves nothing to show.
bool Create(platform::ui::UIWindow& window) {
    try {
        window.create(0, "VivarEzeze");
        return true;
    } catch (const platform::ui::LayoutError& e) {
        Log::Info("the splash window cannot be made: ", e.what());
        return false;
    }
}

// Placed topmost without taking the focus, and run until closed.
int ShowTipStrip(int mode) {
    CDuiFrameWnd window(mode);
    if (!Create(window)) {
        return 0;
    }
    const platform::MonitorRect desktop = DesktopRect();
    const int x = (desktop.right - CDuiFrameWnd::kWidth) / 2;
    window.setTopmost(true);
    window.setRect({x, 0, window.rect().width, window.rect().height});
    Log::Info("win pos", x, "--", 0, "--", CDuiFrameWnd::kWidth, "--", CDuiFrameWnd::kHeight);
    if (mode == kTipStrip) {
        window.setTimer(CDuiFrameWnd::kStartTimer, CDuiFrameWnd::kStartDelayMs);
        Log::Info("start dingshiqi ");
    } else {
        window.setTimer(CDuiFrameWnd::kFrameTimer, CDuiFrameWnd::kFramePeriodMs);
    }
    window.showModal(false);
    return 0;
}

int ShowPreload(int monitorDpi) {
    CTimeWnd window(monitorDpi);
    if (!Create(window)) {
        return 0;
    }
    const platform::MonitorRect desktop = DesktopRect();
    const platform::Rect size = CTimeWnd::NominalSize(monitorDpi);
    const int x = (desktop.left + desktop.right) / 2 - size.width / 2;
    const int y = (desktop.top + desktop.bottom) / 2 - size.height / 2;
    window.setTopmost(true);
    window.setRect({x, y, window.rect().width, window.rect().height});
    Log::Info("win pos", x, "--", y, "--", size.width, "--", size.height);
    window.showModal(false);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    // A crash report needs the folder before anything can crash.
    std::error_code ignored;
    std::filesystem::create_directories(platform::Module::programDir() / "log", ignored);
    OpenLog();
    Log::Info(L"qorv_start::Run!");
    Log::Info(lumo::text::Utf8ToWide(WholeCommandLine(args)), L"--", argc);
    const int monitorDpi = platform::DisplayDpi::primaryMonitor();
    platform::CrashHandler::install("%Y%m%d_%H%M%S.dmp");
    if (args.size() < 2) {
        return 0;
    }
    Log::Info(args[1]);

    // Held for the life of the process: one splash at a time.
    std::unique_ptr<platform::NamedMutex> single;
    try {
        single = std::make_unique<platform::NamedMutex>("Crdefmkj_297");
        if (single->alreadyExisted()) {
            return 0;
        }
    } catch (const std::system_error& e) {
        Log::Info("the splash's mutex cannot be made: ", e.what());
    }

    switch (const int mode = ReadSplashMode(args[1])) {
        case kTipStrip:
        case kTipStripAlt:
            return ShowTipStrip(mode);
        case kPreload:
            return ShowPreload(monitorDpi);
        default:
            return 0;
    }
}

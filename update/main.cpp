// Revlo, the update client: asks the update server for newer packages,
// downloads them through Trabex and runs each as an installer. Built twice:
// the full variant (command line "download" for a background download that
// leaves the install record "info.json", the service's update command) and,
// with REVLO_SILENT, the silent variant that never shows its window.
#include <unistd.h>

#include "common/app/NarrowLogHandler.h"
#include "common/log/Log.h"
#include "platform/display/Monitors.h"
#include "platform/ui/LayoutBuilder.h"
#include "update/CMainUIWnd.h"
#include "update/ProcessEnd.h"
#include "update/RunState.h"

namespace {

#ifdef REVLO_SILENT
constexpr bool kSilent = true;
#else
constexpr bool kSilent = false;
#endif

void OpenLog() {
    Log_Cfg_T cfg("./log/revlo.log", "Marlune Logging File!", 0);
    cfg.set_level(15);
    log_open_instance(&cfg, nullptr, 0);
    LogSink::SetWideHandler(log_stream_write_w);
    LogSink::SetNarrowHandler(lumo::app::NarrowLogHandler);
}

platform::Rect Screen() {
    const auto monitors = platform::ReadMonitors();
    if (monitors.empty()) return {};
    const auto& m = monitors.front();
    return {m.left, m.top, m.right - m.left, m.bottom - m.top};
}

}  // namespace

int main(int argc, char** argv) {
    SetSilentVariant(kSilent);
    OpenLog();
    Log::Info("Revlo::Run!");
    const RunMode mode = !kSilent && argc > 1 ? RunModeOf(argv[1]) : RunMode::kNormal;

    CMainUIWnd window(mode);
    try {
        window.create(0, kSilent ? "Revlo" : "Lumora更新");
    } catch (const platform::ui::LayoutError& e) {
        Log::Error("the update window cannot be made: ", e.what());
        EndProcessNow();
    }
    window.centerIn(Screen());
    if (!kSilent && mode != RunMode::kDownload) window.setTopmost(true);
    if (window.StartsHidden()) {
        window.runModal();
    } else {
        window.showModal();
    }
    log_flush_close();
    // The check, a download or an installer may still be under way on
    // other threads; the run is over, so they end with the process.
    ::_exit(0);
}

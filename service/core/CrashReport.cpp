#include "service/core/CrashReport.h"

#include <atomic>
#include <string>

#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "platform/CrashHandler.h"
#include "platform/window/Window.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/processes/ProcessHelpers.h"

namespace {

std::atomic<platform::WindowHandle> g_context{0};

// Bounds each wait on the recorder host, well inside the child's 10 s.
constexpr int kRecorderAnswerMs = 3000;

std::string HandleText(platform::WindowHandle handle) {
    char text[32];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(handle));
    return text;
}

}  // namespace

void InstallCrashHandler(platform::WindowHandle context, bool install) {
    if (install) platform::CrashHandler::install("%Y%m%d_%H%M%S.dmp", RunAfterCrashSteps);
    g_context = context;
}

void RunAfterCrashSteps() {
    const platform::WindowHandle context = g_context;
    const platform::WindowHandle recorder = platform::Window::findByTitle("Scrivo");
    if (recorder != 0) {
        platform::Window::sendCopyData(recorder, context, 0, R"({"command":3})", kRecorderAnswerMs);
        platform::Window::postMessage(recorder, platform::WM_CLOSE);
    }
    std::wstring folder;
    const std::string uploader = lumo::app::WideToMultiByte(
        lumo::app::ResolveRelativePath(lumo::app::GetModuleDirW(folder), L"./Faultpost.exe"), lumo::app::CP_ACP);
    RunElevated(uploader, kShowNormal, GetCourseVadDir2());
    // Last: the log may have been locked by a thread of the crashed process.
    Log::Info(HandleText(recorder), "---", HandleText(context));
}

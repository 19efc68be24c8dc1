#include "service/core/tasks/FilePickers.h"

#include <Poco/JSON/Object.h>

#include <filesystem>

#include "common/log/LogFront.h"
#include "common/runtime/TextConversion.h"
#include "service/core/paths/DataPaths.h"
#include "service/core/tasks/TaskNotice.h"

namespace {

constexpr const char* kFileTitle = "文件选择";
constexpr const char* kFolderTitle = "浏览文件夹";
constexpr std::size_t kPathBuffer = 260;  // UTF-16 characters with the terminator

bool FitsPathBuffer(const std::string& path) { return lumo::text::Utf8ToUtf16(path).size() < kPathBuffer; }

bool IsFolderChoice(const std::string& path) { return !path.empty() && path[0] == '/' && FitsPathBuffer(path); }

bool IsFileChoice(const std::string& path) {
    std::error_code error;
    return IsFolderChoice(path) && std::filesystem::is_regular_file(path, error);
}

}  // namespace

PickerWindow::Settings FeedbackPickerSettings() {
    return {kFileTitle, {"用户反馈"}, "", "文件(gif;jpg;jpeg;bmp;png)", "*.gif;*.jpg;*.jpeg;*.png;*.bmp"};
}

PickerWindow::Settings EvaluationPickerSettings() {
    return {kFileTitle,
            {"评课编辑", "创建评课任务"},
            "",
            "文件(ppt;word;excel;pdf)",
            "*.ppt;*.pptx;*.pps;*.ppsx;*.docx;*.doc;*.rtf;*.xlsx;*.xls;*.pdf"};
}

std::string PickFile(PickerWindow::Settings settings, const std::atomic<bool>* stop) {
    PickerWindow picker(std::move(settings));
    const std::string chosen = picker.Run(stop);
    if (chosen.empty()) return "";
    if (!IsFileChoice(chosen)) {
        Log::Warning("no such file to pick: ", chosen);
        return "";
    }
    return chosen;
}

void FolderSelectThreadProc(const std::atomic<bool>* stop) {
    PickerWindow picker({kFolderTitle, {"高级设置"}, "选取文件夹", "", ""});
    const std::string chosen = picker.Run(stop);
    if (!IsFolderChoice(chosen)) return;
    Poco::JSON::Object data;
    data.set("folderPath", chosen);
    SendTaskNotice("selectFolder", data);
    SaveLocalDataPath(chosen);
}

bool CloseFileDialogs() {
    for (const char* title : {kFileTitle, kFolderTitle}) {
        const platform::WindowHandle window = platform::Window::findByTitle(title);
        if (window != 0) platform::Window::postMessage(window, platform::WM_CLOSE, 1, 0);
    }
    return true;
}

#pragma once

#include <atomic>
#include <string>

#include "service/core/tasks/PickerWindow.h"

// The pickers of the web-page client's requests. A chosen folder must be an
// absolute path; a chosen file must also exist as a regular file; a path
// that does not fit in 260 UTF-16 characters with its terminator is no
// choice. Anything else counts as a cancel.

// The feedback picture's and the evaluation document's file pickers.
PickerWindow::Settings FeedbackPickerSettings();
PickerWindow::Settings EvaluationPickerSettings();

// Shows a file picker; the chosen file's path, "" when none was chosen.
std::string PickFile(PickerWindow::Settings settings, const std::atomic<bool>* stop);

// The folder picker task: the chosen folder goes to the client as
// "selectFolder" and into the list of data folders; a cancel does nothing.
void FolderSelectThreadProc(const std::atomic<bool>* stop);

// "loginOut": closes the first window titled "文件选择" and the first
// titled "浏览文件夹" (WM_CLOSE, wParam 1); their tasks end as cancelled.
bool CloseFileDialogs();

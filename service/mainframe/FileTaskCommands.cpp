#include "service/mainframe/FileTaskCommands.h"

#include "service/core/tasks/FilePickers.h"
#include "service/mainframe/MainFrameHelpers.h"

bool FileTaskCommands::OnSelectFolder(const UDPEventArgs&) {
    _tasks.StartFolderSelectThread();
    return true;
}

bool FileTaskCommands::OnSelectFile(const UDPEventArgs& args) {
    _tasks.StartEvaluationFileThread(args.GetDataObject().getValue<std::string>("time"));
    return true;
}

bool FileTaskCommands::OnFeedbackFileSelect(const UDPEventArgs& args) {
    _tasks.StartFeedbackFileThread(args.GetDataObject().getValue<std::string>("time"));
    return true;
}

bool FileTaskCommands::OnSendLog(const UDPEventArgs&) {
    _tasks.StartLogUploadThread();
    return true;
}

bool FileTaskCommands::OnUpdateFloatPos(const UDPEventArgs& args) {
    const Poco::JSON::Object data = args.GetDataObject();
    for (const char* key : {"x", "y", "floatPosition"}) data.getValue<int>(key);
    return true;
}

void FileTaskCommands::CloseFileDialogs() { ::CloseFileDialogs(); }

void FileTaskCommands::Stop() { _tasks.StopAll(); }

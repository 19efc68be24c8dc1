#include "service/core/tasks/LogUpload.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "common/log/LogSecrets.h"
#include "service/core/tasks/FileUpload.h"
#include "service/core/tasks/TaskNotice.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCopyEnding = "_u.log";
constexpr const char* kUploadTime = "1111";

std::mutex logUploadMutex;

fs::path LogFolder() {
    std::string folder;
    return fs::path(lumo::app::GetModuleDirA(folder)) / "log";
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
}

}  // namespace

void CollectFileNames(const std::string& folder, std::list<std::string>& names, const std::string& ending) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!EndsWith(name, ending)) continue;
        if (entry.is_directory(error)) {
            CollectFileNames(entry.path().string(), names, ending);
        } else if (EndsWith(name, kCopyEnding)) {
            RemoveQuietly(entry.path());
        } else {
            names.push_back(name);
        }
    }
}

void CopyLogsForUpload(const std::list<std::string>& names, std::list<std::string>& copies) {
    for (const std::string& name : names) {
        std::string copyName;
        CopyLogForUpload(name, copyName);
        copies.push_back(copyName);
    }
}

void CopyLogForUpload(const std::string& name, std::string& copyName) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return;
    copyName = name.substr(0, dot) + kCopyEnding;
    std::ifstream in(LogFolder() / name, std::ios::binary);
    if (!in) return;
    const fs::path copy = LogFolder() / copyName;
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    std::string line;
    while (std::getline(in, line)) {
        out << log_mask_secrets(line);
        if (!in.eof()) out << '\n';
    }
    if (!out) {
        out.close();
        RemoveQuietly(copy);
    }
}

void ZipAndUploadLogs(const std::list<std::string>& copies, const std::atomic<bool>* stop) {
    const fs::path archive = LogFolder() / "log.zip";
    RemoveQuietly(archive);
    {
        std::ofstream out(archive, std::ios::binary);
        Poco::Zip::Compress zip(out, true);
        for (const std::string& copyName : copies) {
            if (copyName.empty()) continue;
            const fs::path copy = LogFolder() / copyName;
            std::error_code error;
            if (!fs::is_regular_file(copy, error)) continue;
            zip.addFile(Poco::Path(copy.string()), Poco::Path(copyName), Poco::Zip::ZipCommon::CM_DEFLATE,
                        Poco::Zip::ZipCommon::CL_MAXIMUM);
            RemoveQuietly(copy);
        }
        zip.close();
    }
    std::string code;
    const Poco::JSON::Object answer = UploadFile(archive.string(), &code, kUploadTime, stop);
    RemoveQuietly(archive);
    SendTaskNotice("sendlogfile", answer);
}

void LogUploadThreadProc(const std::atomic<bool>* stop) {
    std::lock_guard lock(logUploadMutex);
    std::list<std::string> copies;
    try {
        std::list<std::string> names;
        CollectFileNames(LogFolder().string(), names, ".log");
        CopyLogsForUpload(names, copies);
        ZipAndUploadLogs(copies, stop);
    } catch (const std::exception& e) {
        Log::Error("log upload failed: ", e.what());
        for (const std::string& copyName : copies) {
            if (!copyName.empty()) RemoveQuietly(LogFolder() / copyName);
        }
        RemoveQuietly(LogFolder() / "log.zip");
        SendTaskNotice("sendlogfile", Poco::JSON::Object());
    }
}

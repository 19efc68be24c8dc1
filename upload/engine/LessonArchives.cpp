#include "upload/engine/LessonArchives.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "common/log/Log.h"
#include "upload/engine/LessonPaths.h"
#include "upload/engine/ZipArchive.h"

namespace {

void LogError(const std::string& text) { Log::Error(text); }

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new archive in place of an old one of that name.
ZipArchiveHandle CreateArchive(const std::string& zip, const char* failure) {
    std::remove(zip.c_str());
    ZipArchiveHandle archive = ArchiveCreate(zip);
    if (!archive) {
        LogError(std::string(failure) + " 0x0");
    }
    return archive;
}

// Adds the folder entry "/<sub>/" and "/<sub>//<name>" for each file below
// the folder's <sub>; `failure` starts each failure's log line.
void AddFolder(ZipArchive* archive, const std::string& folder, const std::string& sub, const std::string& failure) {
    if (const int code = ArchiveAddFolder(archive, "/" + sub); code != 0) {
        LogError("* Failed to add folder " + sub + ":" + std::to_string(code));
    }
    std::vector<std::string> files;
    ListFiles(JoinPath(folder, sub), &files);
    for (const std::string& file : files) {
        std::cout << "file:" << file << std::endl;
        const std::string entry = "/" + sub + "//" + FileName(file);
        if (const int code = ArchiveAddFile(archive, entry, file); code != 0) {
            LogError(failure + entry + ":" + std::to_string(code));
        }
    }
}

void CloseArchive(ZipArchive* archive, const std::string& name) {
    if (const int code = ArchiveClose(archive); code != 0) {
        LogError("* Failed to close " + name + " " + std::to_string(code));
    }
}

}  // namespace

void ListFiles(const std::string& folder, std::vector<std::string>* out) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    if (error) {
        out->push_back(folder);
        return;
    }
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string path = JoinPath(folder, entry->path().filename().string());
        // A linked folder is not followed, so a link loop cannot recurse for ever.
        std::error_code kind;
        if (entry->is_directory(kind) && !entry->is_symlink(kind)) {
            ListFiles(path, out);
        } else {
            out->push_back(path);
        }
    }
}

int PackInfoZip(std::string* zipPath, bool withVad, std::string folder) {
    const std::string zip = JoinPath(folder, "info.zip");
    ZipArchiveHandle archive = CreateArchive(zip, "* Failed to create folders.zip");
    if (const int code = ArchiveAddFile(archive.get(), "text.txt", JoinPath(folder, "text.txt")); code != 0) {
        LogError("* Failed to add text.txt " + std::to_string(code));
    }
    const std::string sub = withVad ? "vad" : "ppt";
    AddFolder(archive.get(), folder, sub, "* Failed to " + sub + " file:");
    CloseArchive(archive.get(), "info.zip");
    *zipPath = zip;
    return 0;
}

int PackOfflineZip(std::string* zipPath, std::string folder) {
    const std::string zip = JoinPath(folder, "offline.zip");
    ZipArchiveHandle archive = CreateArchive(zip, "* Failed to create folders.zip:");
    AddFolder(archive.get(), folder, "offLine", "* Failed to add file:");
    CloseArchive(archive.get(), "offline.zip");
    *zipPath = zip;
    return 0;
}

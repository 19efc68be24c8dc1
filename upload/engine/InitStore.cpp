#include <filesystem>
#include <system_error>

#include "common/app/CacheFolder.h"
#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/SetAside.h"
#include "upload/engine/fileupload.h"

namespace {

// SQLite's side files of the database, which must not meet a new one.
const char* const kSideFiles[] = {"-journal", "-wal", "-shm"};

// Moves the unreadable database, with its side files, out of the way; the
// name it now has, or empty when it could not be moved.
std::string SetStoreAside(const std::string& path) {
    const auto aside = platform::SetAside(path, ".unreadable");
    if (!aside) {
        return {};
    }
    for (const char* side : kSideFiles) {
        std::error_code ignored;
        if (std::filesystem::exists(path + side, ignored)) {
            std::filesystem::rename(path + side, aside->string() + side, ignored);
        }
    }
    return aside->string();
}

}  // namespace

// The job store "upload.db" lies in the folder named by the current user's
// SOFTWARE\lumoCache "Cache", else in "lumo" of the local application data;
// the folder is made when missing, the user's alone. A database that SQLite cannot read is
// kept aside under a new name, never deleted, and a new store started.
bool fileupload::InitStore() {
    _store = upload_sqlite::instance();
    const std::wstring dataDir = lumo::app::CacheFolder();
    const std::string path =
        lumo::app::WideToMultiByte(lumo::app::ResolveRelativePath(dataDir, L"./upload.db"), lumo::app::CP_UTF8);
    Log::Info("database:", path);
    if (!_store) {
        Log::Error("fail to instance upload.db");
        return false;
    }
    // Narrow text: the path's wide form would go through the C locale.
    const std::string folder = lumo::app::WideToMultiByte(dataDir, lumo::app::CP_UTF8);
    std::string folderError;
    try {
        platform::CreatePrivateFolders(folder);
    } catch (const std::system_error& e) {
        folderError = e.what();
    }
    bool opened = _store->open(path);
    if (!opened && _store->is_unreadable()) {
        const std::string aside = SetStoreAside(path);
        if (!aside.empty()) {
            Log::Error("upload.db cannot be read: kept as ", aside, ", a new job store started");
            opened = _store->open(path);
        }
    }
    if (!opened) {
        Log::Error("fail to init upload.db", (folderError.empty() ? std::string() : " (" + folderError + ")"));
        return false;
    }
    Log::Info("start init database!");
    _store->log_records();
    Log::Info("end init database!");
    return true;
}

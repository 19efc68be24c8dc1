#include "service/mainframe/LocalDataFolder.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/app/CacheFolder.h"
#include "common/app/CodePage.h"
#include "common/app/ModulePath.h"
#include "common/log/LogFront.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"
#include "service/core/paths/DataPaths.h"
#include "service/mainframe/MainFrameHelpers.h"

using lumo::app::CP_ACP;
using lumo::app::GetCacheDirFromRegistry;
using lumo::app::GetModuleDirA;
using lumo::app::WideToMultiByte;

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

// The cache folder "lumodata" in the program's folder, made and named in
// the registry.
std::string ProgramCacheFolder() {
    std::string folder;
    GetModuleDirA(folder);
    folder += "lumodata";
    SetCacheDirInRegistry(folder);
    try {
        platform::CreatePrivateFolders(folder);  // the teacher's lessons are theirs alone
    } catch (const std::system_error& e) {
        Log::Error("cannot make ", folder, ": ", e.what());
    }
    return folder;
}

}  // namespace

void ChooseLocalDataFolder() {
    Log::Info("Query local Cache start");
    const std::string cache = WideToMultiByte(GetCacheDirFromRegistry(), CP_ACP);
    Log::Info("Query local Cache end", cache);
    std::string folder = cache;
    if (folder.empty()) {
        Log::Info("local Cache not exist");
        const fs::path local = platform::UserFolders::LocalData();
        try {
            platform::CreatePrivateFolders(local);
        } catch (const std::system_error&) {
            // Not there: the folder beside the program takes its place below.
        }
        folder = (local / "lumo").string();
        if (!Exists(folder)) {
            Log::Info("local Cache not exist look for new path");
            folder = ProgramCacheFolder();
            Log::Info("new path ", folder);
        }
    }
    Log::Info("final path ", folder);
    if (!Exists(folder)) {
        folder = ProgramCacheFolder();
    }
    const fs::path list = fs::path(folder) / "local.dat";
    // The list names the user's data folders: it is the user's alone.
    platform::CreatePrivateFile(list);
    Log::Info("path parse over ", folder);
}

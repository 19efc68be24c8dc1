#include "recorder/base/RecorderPaths.h"

#include <mutex>

#include "platform/Module.h"

namespace scrivo {
namespace {

std::mutex folderMutex;
std::filesystem::path folderOverride;

}  // namespace

std::filesystem::path hostProgramFolder() {
    {
        std::lock_guard lock(folderMutex);
        if (!folderOverride.empty()) {
            return folderOverride;
        }
    }
    const std::filesystem::path folder = platform::Module::programDir();
    return folder.empty() ? std::filesystem::current_path() : folder;
}

void setHostProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

}  // namespace scrivo

#include "recorder/base/RecorderPaths.h"

#include <mutex>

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
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

void setHostProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(folderMutex);
    folderOverride = folder;
}

}  // namespace scrivo

#include "common/app/CacheFolder.h"

#include <filesystem>
#include <system_error>

#include "common/app/CodePage.h"
#include "platform/Registry.h"
#include "platform/UserFolders.h"

namespace lumo::app {

namespace {

constexpr std::size_t kMaxCacheDir = 511;

}  // namespace

std::wstring GetCacheDirFromRegistry() {
    std::string folder = platform::Registry().text("SOFTWARE\\lumoCache", "Cache").value_or("");
    folder = folder.substr(0, folder.find('\0'));
    std::wstring wide = MultiByteToWide(folder, CP_ACP);
    if (wide.size() > kMaxCacheDir) wide.resize(kMaxCacheDir);
    return wide;
}

std::wstring CacheFolder() {
    std::wstring folder = GetCacheDirFromRegistry();
    if (folder.empty()) {
        const std::filesystem::path local = platform::UserFolders::LocalData();
        std::error_code ignored;
        std::filesystem::create_directories(local, ignored);
        folder = MultiByteToWide((local / "lumo").string(), CP_ACP);
    }
    return folder;
}

}  // namespace lumo::app

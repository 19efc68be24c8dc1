#include "common/app/CacheFolder.h"

#include <system_error>

#include "common/app/CodePage.h"
#include "platform/PrivateFiles.h"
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
        try {
            platform::CreatePrivateFolders(local);
        } catch (const std::system_error&) {
            // Whoever writes there next finds it missing and says so.
        }
        folder = MultiByteToWide((local / "lumo").string(), CP_ACP);
    }
    return folder;
}

}  // namespace lumo::app

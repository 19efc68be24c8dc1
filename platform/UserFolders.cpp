#include "platform/UserFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform {
namespace {

std::filesystem::path Home() {
    const char* home = std::getenv("HOME");
    return (home != nullptr && *home != '\0') ? home : "/";
}

std::filesystem::path EnvOr(const char* name, const std::filesystem::path& fallback) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value == '/') {
        return value;
    }
    return fallback;
}

void EnsurePrivateFolder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "mkdir " + folder.string());
    }
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        throw std::system_error(errno, std::generic_category(), "stat " + folder.string());
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        throw std::runtime_error("runtime folder " + folder.string() + " is not a folder of this user");
    }
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        throw std::system_error(errno, std::generic_category(), "chmod " + folder.string());
    }
}

}  // namespace

std::filesystem::path UserFolders::Config() { return EnvOr("XDG_CONFIG_HOME", Home() / ".config"); }

std::filesystem::path UserFolders::LocalData() { return EnvOr("XDG_DATA_HOME", Home() / ".local" / "share"); }

std::filesystem::path UserFolders::Runtime() {
    std::filesystem::path folder;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && *xdg == '/') {
        folder = std::filesystem::path(xdg) / "lumo";
    } else {
        folder = "/tmp/lumo-" + std::to_string(getuid());
    }
    EnsurePrivateFolder(folder);
    return folder;
}

}  // namespace platform

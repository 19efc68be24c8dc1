#include "platform/SetAside.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace platform {

std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, const std::string& suffix) {
    for (int n = 1;; ++n) {
        std::filesystem::path aside = file.string() + suffix;
        if (n > 1) {
            aside += "." + std::to_string(n);
        }
        // No-replace rename: a name taken meanwhile by another process is
        // skipped, never overwritten.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
}

}  // namespace platform

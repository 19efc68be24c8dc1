#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/UniqueFd.h"

namespace platform {

void CreatePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path made;
    for (const auto& part : folder.lexically_normal()) {
        made /= part;
        if (part.empty() || made == made.root_path()) {
            continue;
        }
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "mkdir " + made.string());
        }
    }
    if (!std::filesystem::is_directory(folder)) {
        throw std::system_error(std::make_error_code(std::errc::not_a_directory), folder.string());
    }
}

bool CreatePrivateFile(const std::filesystem::path& file) {
    const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) {
        return true;
    }
    std::error_code ignored;
    return std::filesystem::exists(file, ignored);
}

}  // namespace platform

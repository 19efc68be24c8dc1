#include "platform/Module.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/FileContents.h"

namespace platform {

std::filesystem::path Module::programPath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path Module::programDir() { return programPath().parent_path(); }

std::filesystem::path Module::pathOf(const void* address) {
    // /proc/self/maps names every mapping's file with its absolute path,
    // which dladdr does not do for the program itself.
    const auto maps = ReadFileContents("/proc/self/maps");
    if (!maps) {
        return {};
    }
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::istringstream lines(*maps);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        int pathAt = 0;
        // start-end perms offset dev inode path
        if (std::sscanf(line.c_str(), "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || pathAt == 0) {
            continue;
        }
        if (wanted >= start && wanted < end) {
            const std::string path = line.substr(static_cast<std::size_t>(pathAt));
            return path.empty() || path.front() != '/' ? std::filesystem::path() : std::filesystem::path(path);
        }
    }
    return {};
}

std::filesystem::path Module::ownPath() { return pathOf(reinterpret_cast<const void*>(&Module::ownPath)); }

}  // namespace platform

#pragma once

#include <filesystem>

namespace lumo::test {

// The permission bits of a file or folder as `stat` shows them (0600, 0700, ...), not
// following a last symbolic link; -1 when there is nothing at the path.
int FileMode(const std::filesystem::path& path);

}  // namespace lumo::test

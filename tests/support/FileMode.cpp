#include "tests/support/FileMode.h"

#include <sys/stat.h>

namespace lumo::test {

int FileMode(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return -1;
    }
    return static_cast<int>(st.st_mode & 07777);
}

}  // namespace lumo::test

#include "upload/engine/LessonPaths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/UniqueFd.h"

std::string JoinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool QueryFileSize(const std::string& path, std::int64_t* size) {
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    *size = st.st_size;
    return true;
}

bool HasInfoJson(const std::string& folder) {
    std::int64_t ignored = 0;
    return QueryFileSize(JoinPath(folder, "info.json"), &ignored);
}

#include "platform/ProgramName.h"

#include <strings.h>

namespace platform {

std::string_view WithoutExe(std::string_view nameOrPath) {
    if (nameOrPath.size() > 4 && strncasecmp(nameOrPath.data() + nameOrPath.size() - 4, ".exe", 4) == 0 &&
        nameOrPath[nameOrPath.size() - 5] != '/') {
        nameOrPath.remove_suffix(4);
    }
    return nameOrPath;
}

}  // namespace platform

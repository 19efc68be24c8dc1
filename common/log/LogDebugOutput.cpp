#include "common/log/LogDebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

void log_debugger_write(std::string_view text) {
    const char* path = std::getenv("LUMO_DEBUG_OUTPUT");
    int fd = STDERR_FILENO;
    if (path != nullptr && *path != '\0') {
        fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
    }
    // One write per text, so texts of concurrent writers stay whole.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) {
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (fd != STDERR_FILENO) {
        ::close(fd);
    }
}

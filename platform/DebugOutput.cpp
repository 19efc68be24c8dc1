#include "platform/DebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

void DebugOutput::write(std::string_view text) {
    std::string line = "[" + std::to_string(::getpid()) + "] ";
    line.append(text);
    // Texts made for the debugger often end in "\r\n" or in nothing.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    line += '\n';

    int fd = STDERR_FILENO;
    const char* file = std::getenv(kFileVariable);
    if (file != nullptr && *file != '\0') {
        fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            fd = STDERR_FILENO;
        }
    }
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fd != STDERR_FILENO) {
        ::close(fd);
    }
}

}  // namespace platform

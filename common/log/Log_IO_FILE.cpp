#include "common/log/Log_IO_FILE.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/log/LogText.h"

namespace {

// Copies `from` over `to` (created or replaced); 0 or an errno.
int CopyFile(const char* from, const char* to) {
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : EIO;
                break;
            }
            done += w;
        }
        if (error != 0) break;
    }
    if (::close(out) != 0 && error == 0) {
        error = errno;
    }
    ::close(in);
    if (error != 0) {
        ::unlink(to);
    }
    return error;
}

}  // namespace

Log_IO_FILE::~Log_IO_FILE() { close(); }

int Log_IO_FILE::open(const char* name, Log_Mutex* lock, int mode, int) {
    close();
    const bool truncate = mode == 2 || mode == 3;
    const int flags = O_CREAT | O_CLOEXEC | (truncate ? O_WRONLY | O_TRUNC : O_RDWR | O_APPEND);
    // A log can carry what the user did and where: it is the user's alone.
    const int fd = ::open(name, flags, 0600);
    if (fd < 0) {
        return errno;
    }
    _fp = ::fdopen(fd, truncate ? "w" : "a+");
    if (_fp == nullptr) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    _lock = lock;
    _name = name;
    _appending = !truncate;
    if (mode == 0) {
        const off_t end = ::lseek(fd, 0, SEEK_END);
        char last = '\n';
        if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') {
            append("\n", 1);
        }
    }
    return 0;
}

int Log_IO_FILE::close() {
    if (_fp != nullptr) {
        std::fclose(_fp);
        _fp = nullptr;
    }
    return 0;
}

int Log_IO_FILE::append(const void* data, std::size_t size) {
    // An appending file writes at its end by itself.
    if (!_appending) {
        std::fseek(_fp, 0, SEEK_END);
    }
    const std::size_t written = std::fwrite(data, 1, size, _fp);
    std::fflush(_fp);
    return static_cast<int>(written);
}

int Log_IO_FILE::write(const void* data, int size) {
    if (_fp == nullptr || size <= 0) {
        return 0;
    }
    return append(data, static_cast<std::size_t>(size));
}

int Log_IO_FILE::write_w(const wchar_t* text) {
    if (_fp == nullptr) {
        return 0;
    }
    const std::string bytes = to_narrow(text);
    return append(bytes.data(), bytes.size());
}

int Log_IO_FILE::puts(const char* text) {
    if (_fp == nullptr) {
        return 0;
    }
    return append(text, std::strlen(text));
}

int Log_IO_FILE::truncate() {
    if (_fp == nullptr) {
        return -1;
    }
    std::fflush(_fp);
    if (::ftruncate(::fileno(_fp), 0) != 0) {
        return errno;
    }
    std::rewind(_fp);
    return 0;
}

void Log_IO_FILE::flush() {
    if (_fp != nullptr) {
        std::fflush(_fp);
    }
}

long Log_IO_FILE::size() {
    if (_fp == nullptr) {
        return 0;
    }
    // Measured at the end, so that bytes of other writers count too. The
    // stream holds no buffered bytes here (every write is flushed), and
    // every write first moves to the end, so the position is not restored.
    const off_t end = ::lseek(::fileno(_fp), 0, SEEK_END);
    return end < 0 ? 0 : static_cast<long>(end);
}

int Log_IO_FILE::backup(const char* target) {
    if (::strcasecmp(target, _name.c_str()) != 0) {
        if (const int error = CopyFile(_name.c_str(), target); error != 0) {
            return error;
        }
    }
    if (_fp != nullptr) {
        std::fflush(_fp);
        if (::ftruncate(::fileno(_fp), 0) != 0) {
            return errno;
        }
        std::rewind(_fp);
    }
    return 0;
}

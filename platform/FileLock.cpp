#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

int Flock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

void FlockOrThrow(int fd, int operation) {
    if (Flock(fd, operation) != 0) {
        throw std::system_error(errno, std::generic_category(), "flock");
    }
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) {
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    }
}

FileLock::~FileLock() { ::close(_fd); }

void FileLock::lock() { FlockOrThrow(_fd, LOCK_EX); }

bool FileLock::tryLock() {
    if (Flock(_fd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    if (errno != EWOULDBLOCK) {
        throw std::system_error(errno, std::generic_category(), "flock");
    }
    return false;
}

void FileLock::lockShared() { FlockOrThrow(_fd, LOCK_SH); }

void FileLock::unlock() { Flock(_fd, LOCK_UN); }

}  // namespace platform

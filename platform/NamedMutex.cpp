#include "platform/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/FileStem.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

int OpenLockFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "open " + path.string());
    }
    return fd;
}

int Flock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

}  // namespace

// What all handles of one name in this process share: the thread lock and
// the one descriptor whose flock is the process's ownership.
struct NamedMutex::Shared {
    std::recursive_timed_mutex threads;
    int depth = 0;  // guarded by `threads`
    int ownerFd = -1;

    ~Shared() {
        if (ownerFd >= 0) {
            ::close(ownerFd);
        }
    }
};

namespace {

std::mutex g_sharedTableLock;
std::map<std::string, std::weak_ptr<void>> g_sharedTable;  // guarded by g_sharedTableLock

}  // namespace

NamedMutex::NamedMutex(const std::string& name) : _name(name) {
    const auto folder = UserFolders::Runtime();
    const std::string stem = "mutex." + FileStem(name);

    {
        std::lock_guard<std::mutex> guard(g_sharedTableLock);
        auto& slot = g_sharedTable[stem];
        _shared = std::static_pointer_cast<Shared>(slot.lock());
        if (!_shared) {
            _shared = std::make_shared<Shared>();
            _shared->ownerFd = OpenLockFile(folder / (stem + ".owner"));
            slot = _shared;
        }
    }

    // Test and join the holders of the name under a guard, since flock's
    // exclusive-to-shared conversion is not atomic.
    const int guardFd = OpenLockFile(folder / (stem + ".guard"));
    Flock(guardFd, LOCK_EX);
    _presenceFd = OpenLockFile(folder / (stem + ".open"));
    _alreadyExisted = Flock(_presenceFd, LOCK_EX | LOCK_NB) != 0;
    Flock(_presenceFd, LOCK_SH);
    ::close(guardFd);
}

NamedMutex::~NamedMutex() {
    if (_presenceFd >= 0) {
        ::close(_presenceFd);
    }
}

bool NamedMutex::tryLock(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs < 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);

    if (forever) {
        _shared->threads.lock();
    } else if (!_shared->threads.try_lock_until(deadline)) {
        return false;
    }
    if (_shared->depth > 0) {
        ++_shared->depth;
        return true;
    }
    if (forever) {
        Flock(_shared->ownerFd, LOCK_EX);
    } else {
        auto pause = std::chrono::microseconds(200);
        while (Flock(_shared->ownerFd, LOCK_EX | LOCK_NB) != 0) {
            const auto now = Clock::now();
            if (now >= deadline) {
                _shared->threads.unlock();
                return false;
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::microseconds(5000));
        }
    }
    _shared->depth = 1;
    return true;
}

void NamedMutex::lock() { tryLock(-1); }

void NamedMutex::unlock() {
    if (--_shared->depth == 0) {
        Flock(_shared->ownerFd, LOCK_UN);
    }
    _shared->threads.unlock();
}

}  // namespace platform

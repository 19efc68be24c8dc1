#include "platform/NamedMutex.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/FileLock.h"
#include "platform/FileStem.h"
#include "platform/UserFolders.h"

namespace platform {

// What all handles of one name in this process share: the thread lock and
// the one descriptor whose flock is the process's ownership.
struct NamedMutex::Shared {
    explicit Shared(const std::filesystem::path& ownerFile) : owner(ownerFile) {}

    std::recursive_timed_mutex threads;
    int depth = 0;  // guarded by `threads`
    FileLock owner;
};

namespace {

// Made on first use: a library may open a named mutex while it is being
// loaded, before the other static objects of its module are built.
struct SharedTable {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<void>> entries;  // guarded by lock
};

SharedTable& Table() {
    static SharedTable table;
    return table;
}

}  // namespace

NamedMutex::NamedMutex(const std::string& name) : _name(name) {
    const auto folder = UserFolders::Runtime();
    const std::string stem = "mutex." + FileStem(name);

    {
        SharedTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto& slot = table.entries[stem];
        _shared = std::static_pointer_cast<Shared>(slot.lock());
        if (!_shared) {
            _shared = std::make_shared<Shared>(folder / (stem + ".owner"));
            slot = _shared;
        }
    }

    // Test and join the holders of the name under a guard, since flock's
    // exclusive-to-shared conversion is not atomic.
    FileLock guard(folder / (stem + ".guard"));
    guard.lock();
    _presence = std::make_unique<FileLock>(folder / (stem + ".open"));
    _alreadyExisted = !_presence->tryLock();
    _presence->lockShared();
}

NamedMutex::~NamedMutex() = default;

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
        _shared->owner.lock();
    } else {
        auto pause = std::chrono::microseconds(200);
        while (!_shared->owner.tryLock()) {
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
        _shared->owner.unlock();
    }
    _shared->threads.unlock();
}

}  // namespace platform

#pragma once

#include <filesystem>

namespace platform {

// An flock(2) lock on a file (created 0600 when missing). Each FileLock has
// its own open file, so two of them exclude each other even within one
// process. The lock ends with the object, or with the process, however it
// ends.
class FileLock {
public:
    // Throws std::system_error when the file cannot be opened.
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    void lock();
    // Exclusive, without waiting: false when another holder has the file.
    bool tryLock();
    void lockShared();
    void unlock();

private:
    int _fd = -1;
};

}  // namespace platform

#pragma once

#include <memory>
#include <string>

namespace platform {

class FileLock;

// A mutex shared by name between the processes of this user, with the two
// things callers rely on: "already exists" when another handle of that name
// is open (single-instance checks), and ownership with a timed wait.
//
// Built on flock(2) over files in the runtime folder, so a process that dies
// (even by SIGKILL) gives up both its handle and its ownership. Within one
// process the threads are serialised by a recursive mutex per name, since
// flock does not tell threads apart. Ownership is recursive per thread.
class NamedMutex {
public:
    // Creates the mutex or opens the one of that name. Throws
    // std::system_error when its files cannot be opened.
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();

    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when another handle of this name (in any process, this one
    // included) was open when this handle was made.
    bool alreadyExisted() const { return _alreadyExisted; }

    // Waits up to timeoutMs (-1: without limit) for ownership; false when
    // the time-out passed first.
    bool tryLock(int timeoutMs);
    void lock();
    void unlock();

    const std::string& name() const { return _name; }

private:
    struct Shared;

    std::string _name;
    std::shared_ptr<Shared> _shared;
    std::unique_ptr<FileLock> _presence;
    bool _alreadyExisted = false;
};

}  // namespace platform

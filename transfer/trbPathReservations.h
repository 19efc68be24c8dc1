#pragma once

#include <mutex>
#include <set>
#include <string>

namespace trabex {

// The local names held by the download tasks of this process: a task's file
// and its ".itmp" twin are reserved when the task is created, so no two tasks
// ever write to one file, even before either has created it.
class trbPathReservations {
public:
    // Held by a task for its whole life; releases the names when freed.
    class Lease {
    public:
        Lease(trbPathReservations& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        ~Lease() { owner_.release(path_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        const std::string& path() const { return path_; }

    private:
        trbPathReservations& owner_;
        std::string path_;
    };

    static trbPathReservations& instance();
    static constexpr const char* kTempSuffix = ".itmp";

    // Picks `path`, or its first "(N)" variant, at which nothing exists and
    // whose name and temporary name no task holds, and reserves both.
    std::string reserve(const std::string& path);

private:
    void release(const std::string& path);
    bool isTaken(const std::string& path) const;

    std::mutex lock_;  // guards held_
    std::set<std::string> held_;
};

}  // namespace trabex

#pragma once

#include <list>
#include <mutex>
#include <optional>
#include <string>

// The lesson folders the pipe gave, in order, until the intake thread
// takes them, and the folders taken in this run: a folder is prepared at
// most once per run. Any thread.
class LessonQueue {
public:
    void Push(std::string path);
    std::optional<std::string> Take();
    // True the first time the folder arrives in this run, which notes it.
    bool FirstArrival(const std::string& path);

private:
    std::mutex _mutex;
    std::list<std::string> _waiting;   // guarded by _mutex
    std::list<std::string> _received;  // guarded by _mutex
};

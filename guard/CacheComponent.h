#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "guard/ProcessRecord.h"

// The guard's table of the programs that joined it or that someone asked
// about, in the order they came; records are never removed. Every operation
// holds the table's lock for its whole duration and calls no other.
class CacheComponent {
public:
    // The process's one table, created empty on first use.
    static std::shared_ptr<CacheComponent> Instance();

    bool Contains(const std::string& name) const;
    // The port of the first record of that name; 0 when none.
    int GetPort(const std::string& name) const;
    // Stamps every record of that name with the current tick count.
    void TouchAlive(const std::string& name);
    // Unstamps the first record of that name: not watched until it reports again.
    void ClearAlive(const std::string& name);
    // Appends a copy; callers check for the name first.
    void Add(const ProcessRecord& record);
    // The first record of the record's name takes its pid, guarded flag,
    // port and path and is unstamped; a copy of it comes back (an empty
    // record when there is none).
    ProcessRecord UpdateProcess(const ProcessRecord& record);
    // Marks the first record of that name as quitting; false when none.
    bool MarkQuit(const std::string& name);
    // Registers `watcher` (name and port) with every record named `target`
    // that does not have a watcher of that name yet; without such a record,
    // adds a placeholder of that name watched by it.
    void AddWatcher(const ProcessRecord& watcher, const std::string& target);
    std::vector<ProcessRecord> GetAll() const;

private:
    mutable std::mutex _lock;
    std::vector<ProcessRecord> _records;  // guarded by _lock
};

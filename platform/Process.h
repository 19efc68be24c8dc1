#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using ProcessId = int;

// A running process as the process list shows it. A process answers to the
// base name of its executable file, of its first argument (a program
// started through a link) and of its kernel name when that is not cut
// (a script started by its interpreter).
struct ProcessEntry {
    ProcessId pid = 0;
    std::string name;                  // base name of the executable file
    std::vector<std::string> aliases;  // the other names it answers to

    // `query` names this process; "X.exe" and "X" name the same program.
    bool answersTo(std::string_view query) const;
};

// Starting, finding and ending programs. Programs are started from an
// argument array with posix_spawn, never through a shell, in a session of
// their own, with no descriptor but 0, 1 and 2 inherited. A program name or
// path ending in ".exe" stands for the file without it (the programs of
// this system are built without the suffix); the name as given is tried
// when no such file exists.
class Process {
public:
    // Starts arguments[0] with the arguments; returns its process id.
    // Throws std::system_error (ENOENT for a missing program).
    static ProcessId spawn(const std::vector<std::string>& arguments);
    // Starts a Windows-style command line, split by SplitCommandLine.
    static ProcessId spawnCommandLine(std::string_view commandLine);
    // The "runas" start: there is no elevation here, so the program starts
    // as this user, which the debug output says. `parameters` is a
    // Windows-style argument text.
    static ProcessId runAs(const std::string& program, std::string_view parameters);

    // Waits up to timeoutMs (-1: without limit) for the process to end.
    // Nothing on time-out; otherwise the exit code of a program this
    // process started (128 + signal number when a signal ended it), or -1
    // for any other process, whose end can be seen but not its code.
    static std::optional<int> wait(ProcessId pid, int timeoutMs = -1);
    // False for 0, for a process that is gone and for one that has ended
    // but was not yet collected by its parent.
    static bool isAlive(ProcessId pid);

    // The processes of this user's session, in ascending process id: those
    // of this user whose environment names the same runtime folder
    // (XDG_RUNTIME_DIR) as ours, so that finding or ending a program by name
    // never reaches the programs of another login, or of another test.
    static std::vector<ProcessEntry> list();
    static std::vector<ProcessId> findByName(std::string_view name);
    static bool isRunning(std::string_view name);
    // The executable's base name; empty when there is no such process.
    static std::string nameOf(ProcessId pid);
    // The absolute path of the process's program file (also when the file
    // was replaced since the start); empty when it cannot be read.
    static std::filesystem::path executableOf(ProcessId pid);
    // The process's arguments; empty when it cannot be read.
    static std::vector<std::string> argumentsOf(ProcessId pid);

    // Ends the process at once (SIGKILL); false when it could not be sent,
    // when the process is not of this session, or when it is a program we
    // started that has ended (its id may name another process by now).
    static bool kill(ProcessId pid);
    // Ends the first process (lowest id) that answers to the name.
    static bool killByName(std::string_view name);
};

}  // namespace platform

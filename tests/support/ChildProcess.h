#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

// A program a test starts (posix_spawn, no shell). The destructor ends it
// (SIGTERM, then SIGKILL after a grace time) and reaps it, so nothing
// outlives a failing test.
class ChildProcess {
public:
    struct Options {
        // Variables added to (or replacing those of) the test's environment.
        std::map<std::string, std::string> env;
        bool pipeStdin = false;   // writeStdin / closeStdin
        bool pipeStdout = false;  // readLine
        // Standard error goes where standard output goes.
        bool stderrToStdout = false;
        // Otherwise standard output / error go to these files (appended), or
        // stay the test's own when empty.
        std::string stdoutFile;
        std::string stderrFile;
        // Descriptors of the test passed on to the child under the same number.
        std::vector<int> keepFds;
        // The child's working folder; the test's own when empty.
        std::filesystem::path workingDir;
    };

    // Throws std::system_error when the program cannot be started.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    // Runs `program` with `arguments`, its standard output piped to readLine.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingDir = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }

    void writeStdin(const std::string& text);
    void closeStdin();

    // One line of standard output without its '\n'; false at its end or when
    // nothing came within the time.
    bool readLine(std::string& line, int timeoutMs);
    // The same for tests that compare lines: empty at the end or on time-out.
    std::string readLine(int timeoutMs = 10000);

    // The exit code (128 + signal when killed) once the child ended within the
    // time; nullopt while it still runs.
    std::optional<int> wait(int timeoutMs);

    // Sends `signal`, waits up to graceMs, then kills; returns the exit code.
    int stop(int signal, int graceMs);
    // SIGKILL: no chance to clean up.
    void kill() { stop(SIGKILL, 0); }

private:
    pid_t _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    std::string _pending;
    std::optional<int> _status;
};

// Runs a program to its end and returns what it wrote to standard output and
// error together; its exit code in `exitCode` (-1 when it did not end within
// the time, and was then stopped).
std::string CommandOutput(const std::vector<std::string>& argv, int* exitCode = nullptr, int timeoutMs = 120000);

}  // namespace lumo::test

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumo::test {

// A program run by a test as a child process, its standard output read line
// by line; killed (if still running) and collected when the object goes.
class ChildProcess {
public:
    // Runs `program` with `arguments` (argv[0] is the program itself), with
    // the environment of the test, in `workingDir` when one is given.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& workingDir = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output (without its line end); empty at the end of
    // the output or after `timeoutMs`.
    std::string readLine(int timeoutMs = 10000);
    // The raw wait status once the child ended; -1 on time-out.
    int waitStatus(int timeoutMs = 10000);
    void kill();
    pid_t pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _output = -1;
    std::string _pending;
    bool _collected = false;
};

}  // namespace lumo::test

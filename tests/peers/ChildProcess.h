#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lumo::test {

// A child program run by a test, with its standard input and output on
// pipes (standard error stays the test's). Ended with SIGTERM (then SIGKILL)
// when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return _pid; }
    void write(const std::string& bytes);
    void closeInput();
    // The next line of output without its line feed; empty when none came in
    // time or the output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    // All output up to its end.
    std::string readAll();
    // Waits for the end; the exit status, or 128 + signal.
    int wait();

    // Runs a program to its end with the given input; its output.
    static std::string run(const std::vector<std::string>& argv, const std::string& input);

private:
    bool fill(std::chrono::milliseconds timeout);

    pid_t _pid = -1;
    int _in = -1;
    int _out = -1;
    std::string _pending;
    bool _ended = false;
    std::optional<int> _status;
};

}  // namespace lumo::test

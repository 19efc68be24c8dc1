#include "tests/peers/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace lumo::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const int error = posix_spawn(&_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    _in = toChild[1];
    _out = fromChild[0];
    if (error != 0) {
        ::close(_in);
        ::close(_out);
        throw std::system_error(error, std::generic_category(), "spawn " + argv.at(0));
    }
    signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (!_status) {
        kill(_pid, SIGTERM);
        for (int i = 0; i < 100 && !_status; ++i) {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _status = status;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (!_status) {
            kill(_pid, SIGKILL);
            wait();
        }
    }
    if (_out >= 0) {
        ::close(_out);
    }
}

void ChildProcess::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(_in, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "write to child");
        }
        done += n;
    }
}

void ChildProcess::closeInput() {
    if (_in >= 0) {
        ::close(_in);
        _in = -1;
    }
}

bool ChildProcess::fill(std::chrono::milliseconds timeout) {
    if (_ended) {
        return false;
    }
    pollfd entry{_out, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(timeout.count()));
    if (ready <= 0) {
        return false;
    }
    char buffer[65536];
    const ssize_t n = ::read(_out, buffer, sizeof buffer);
    if (n <= 0) {
        _ended = true;
        return false;
    }
    _pending.append(buffer, n);
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto end = _pending.find('\n');
        if (end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0 || !fill(left)) {
            if (_ended || std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            }
        }
    }
}

std::string ChildProcess::readAll() {
    while (fill(std::chrono::milliseconds(60000))) {
    }
    std::string all;
    all.swap(_pending);
    return all;
}

int ChildProcess::wait() {
    if (!_status) {
        int status = 0;
        while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        _status = status;
    }
    return WIFEXITED(*_status) ? WEXITSTATUS(*_status) : 128 + WTERMSIG(*_status);
}

std::string ChildProcess::run(const std::vector<std::string>& argv, const std::string& input) {
    ChildProcess child(argv);
    // Feed from a thread: a large input must not block on a full output pipe.
    std::thread feeder([&] {
        try {
            child.write(input);
        } catch (const std::system_error&) {
        }
        child.closeInput();
    });
    std::string output = child.readAll();
    feeder.join();
    child.wait();
    return output;
}

}  // namespace lumo::test

#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// A UDP peer program of tests/peers (guard_peer, webclient_peer). With a
// name, the program runs through a link of that name, so that it answers
// to it when programs are looked for by name ("Wardel" for the guard);
// `arguments` follow the program ("--port 56789").
class UdpPeer {
public:
    using Clock = std::chrono::steady_clock;

    struct Datagram {
        std::string text;
        Clock::time_point at;  // when the peer received it
    };

    explicit UdpPeer(const std::string& program, const std::string& name = {},
                     const std::vector<std::string>& arguments = {}) {
        std::filesystem::path path = BinDir() / program;
        if (!name.empty()) {
            const std::filesystem::path folder = TestRoot() / "peers";
            std::filesystem::create_directories(folder);
            std::filesystem::remove(folder / name);
            std::filesystem::create_symlink(path, folder / name);
            path = folder / name;
        }
        ChildProcess::Options options;
        options.pipeStdin = true;
        options.pipeStdout = true;
        std::vector<std::string> argv{path.string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        _child = std::make_unique<ChildProcess>(argv, options);
        std::string line;
        while (_child->readLine(line, 30000)) {
            if (line.rfind("ready ", 0) == 0) {
                _port = std::stoi(line.substr(6));
                return;
            }
        }
        throw std::runtime_error(program + " did not start");
    }

    int port() const { return _port; }
    pid_t pid() const { return _child->pid(); }
    // Ends the peer's process at once.
    void kill() { _child->kill(); }

    // "lumo" for the service's published port, or a port number.
    void send(const std::string& target, const std::string& text) {
        _child->writeStdin("send " + target + " " + text + "\n");
    }

    // The next datagram received, or nothing within the time.
    std::optional<std::string> next(int timeoutMs) {
        auto datagram = nextTimed(timeoutMs);
        if (!datagram) return std::nullopt;
        return datagram->text;
    }
    // The next datagram that holds `part`; the others before it are passed over.
    std::optional<Datagram> nextWith(const std::string& part, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto datagram = nextTimed(static_cast<int>(left.count()));
            if (!datagram || datagram->text.find(part) != std::string::npos) return datagram;
        }
    }
    std::optional<Datagram> nextTimed(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        Clock::time_point at = Clock::now();
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || !_child->readLine(line, static_cast<int>(left.count()))) return std::nullopt;
            if (line.rfind("at ", 0) == 0)
                at = Clock::time_point(std::chrono::microseconds(std::stoll(line.substr(3))));
            if (line.rfind("datagram ", 0) == 0) return Datagram{line.substr(9), at};
        }
    }

private:
    std::unique_ptr<ChildProcess> _child;
    int _port = 0;
};

}  // namespace lumo::test

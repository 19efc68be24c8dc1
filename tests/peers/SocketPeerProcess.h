#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// A peer program of tests/peers on a Unix socket in the test's folder (a
// LineSocketPeer), started with "--socket PATH": the environment variable
// names the socket while the peer lives, so the code under test finds it.
// The test drives it by command lines and reads what it tells.
class SocketPeerProcess {
public:
    SocketPeerProcess(const std::string& program, const std::string& socketName, const std::string& variable)
        : _socket((TestRoot() / socketName).string()), _env(variable, _socket) {
        ChildProcess::Options options;
        options.pipeStdin = true;
        options.pipeStdout = true;
        _child = std::make_unique<ChildProcess>(
            std::vector<std::string>{(BinDir() / program).string(), "--socket", _socket}, options);
        std::string line;
        if (!_child->readLine(line, 30000) || line != "ready") throw std::runtime_error(program + " did not start");
    }

    const std::string& socket() const { return _socket; }
    // One command line of the peer.
    void tell(const std::string& command) { _child->writeStdin(command + "\n"); }
    // The next line the peer tells that starts with `prefix`, or nothing in time.
    std::optional<std::string> nextWith(const std::string& prefix, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !_child->readLine(line, static_cast<int>(left.count()))) return std::nullopt;
            if (line.rfind(prefix, 0) == 0) return line;
        }
    }

private:
    std::string _socket;
    ScopedEnv _env;
    std::unique_ptr<ChildProcess> _child;
};

// The microphone receiver box of tests/peers/HidPeer.cpp (LUMO_HID_SOCKET).
//
//     HidReceiverPeer receiver;
//     receiver.tell("report 1001020304" "3aa0");
//     auto line = receiver.nextWith("write 2803 ", 3000);
class HidReceiverPeer : public SocketPeerProcess {
public:
    HidReceiverPeer() : SocketPeerProcess("hid_peer", "receiver.sock", "LUMO_HID_SOCKET") {}
};

// The presentation application of tests/peers/SlideShowPeer.cpp
// (LUMO_SLIDESHOW_SOCKET).
//
//     SlideShowPeer show;
//     show.tell("slide 3 1 1 /home/t/lesson.pptx");
//     auto saved = show.nextWith("save 3 1 ", 5000);
class SlideShowPeer : public SocketPeerProcess {
public:
    SlideShowPeer() : SocketPeerProcess("slideshow_peer", "slideshow.sock", "LUMO_SLIDESHOW_SOCKET") {}
};

}  // namespace lumo::test

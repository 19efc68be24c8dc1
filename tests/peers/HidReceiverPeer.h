#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// The microphone receiver box of tests/peers/HidPeer.cpp: LUMO_HID_SOCKET
// points at it while it lives, so the service's HID link talks to it.
//
//     HidReceiverPeer receiver;
//     receiver.tell("report 1001020304" "3aa0");
//     auto line = receiver.nextWith("write 2803 ", 3000);
class HidReceiverPeer {
public:
    HidReceiverPeer() : _socket((TestRoot() / "receiver.sock").string()), _env("LUMO_HID_SOCKET", _socket) {
        ChildProcess::Options options;
        options.pipeStdin = true;
        options.pipeStdout = true;
        _child = std::make_unique<ChildProcess>(
            std::vector<std::string>{(BinDir() / "hid_peer").string(), "--socket", _socket}, options);
        std::string line;
        if (!_child->readLine(line, 30000) || line != "ready") throw std::runtime_error("hid_peer did not start");
    }

    const std::string& socket() const { return _socket; }
    // One command line of the peer ("report HEX", "interfaces Dorvix,-", ...).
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

}  // namespace lumo::test

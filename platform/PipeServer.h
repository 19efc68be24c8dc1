#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileLock.h"
#include "platform/Waker.h"

namespace platform {

// Bounds of one message of a pipe server: what a connection may bring, and
// how long its writer may stay silent before the server takes what came.
struct PipeLimits {
    std::size_t maxMessageBytes = 64 * 1024;
    int idleTimeoutMs = 10000;
};

// The socket file of a named pipe ("\\.\pipe\Sendrel.pipe" or just
// "Sendrel.pipe"): "pipe.<name>" in the runtime folder.
std::filesystem::path PipeSocketPath(const std::string& pipeName);

// The reading end of a named pipe: a Unix stream socket (mode 0600) in the
// runtime folder (mode 0700). One connection carries one message: the
// server reads each connection to its end and serves the connections one
// after another in the order they came, so writers that come at once wait
// their turn instead of failing.
//
// One server per name: the server holds the name's instance lock for its
// life, and only the holder of that lock replaces a socket file left by a
// server that died.
class PipeServer {
public:
    // Throws std::system_error: EADDRINUSE when a live server has the name,
    // ENAMETOOLONG when the socket path is too long, or the socket's error.
    explicit PipeServer(const std::string& pipeName, PipeLimits limits = {});
    ~PipeServer();

    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Waits up to timeoutMs (-1: without limit) for the next writer and
    // returns the bytes of its whole connection (possibly none). Nothing on
    // time-out or once stop() was called. A message longer than the limit
    // is cut there, and one whose writer stayed silent past the idle limit
    // ends there; both are said on the debug output.
    std::optional<std::string> receive(int timeoutMs = -1);

    // Makes a waiting and every later receive() return nothing; any thread.
    void stop();

    const std::filesystem::path& socketPath() const { return _path; }

private:
    std::string readConnection(int connection);

    std::filesystem::path _path;
    PipeLimits _limits;
    std::unique_ptr<FileLock> _instance;
    int _listener = -1;
    Waker _stop;  // signalled for good by stop()
};

}  // namespace platform

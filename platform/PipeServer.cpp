#include "platform/PipeServer.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/DebugOutput.h"
#include "platform/FileStem.h"
#include "platform/UnixSocket.h"
#include "platform/UserFolders.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string BareName(const std::string& pipeName) {
    static const std::string prefix = "\\\\.\\pipe\\";
    if (pipeName.size() > prefix.size() && strncasecmp(pipeName.c_str(), prefix.c_str(), prefix.size()) == 0) {
        return pipeName.substr(prefix.size());
    }
    return pipeName;
}

// What may still be read now: 1 data or end, 0 time-out, -1 stopped.
int WaitReadable(int fd, int stopEvent, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ThrowErrno(errno, "poll");
        }
        if (fds[1].revents != 0) {
            return -1;
        }
        return n > 0 ? 1 : 0;
    }
}

}  // namespace

std::filesystem::path PipeSocketPath(const std::string& pipeName) {
    return UserFolders::Runtime() / ("pipe." + FileStem(BareName(pipeName)));
}

PipeServer::PipeServer(const std::string& pipeName, PipeLimits limits)
    : _path(PipeSocketPath(pipeName)), _limits(limits) {
    _instance = std::make_unique<FileLock>(_path.string() + ".lock");
    if (!_instance->tryLock()) {
        ThrowErrno(EADDRINUSE, "pipe " + pipeName + " has a server");
    }
    // Holding the lock, any socket file left here is a dead server's.
    _listener = ListenOnUnixSocket(_path, 0, SOMAXCONN);
}

PipeServer::~PipeServer() {
    ::unlink(_path.c_str());
    ::close(_listener);
}

void PipeServer::stop() { _stop.signal(); }

std::optional<std::string> PipeServer::receive(int timeoutMs) {
    int connection = -1;
    while (connection < 0) {
        if (WaitReadable(_listener, _stop.fd(), timeoutMs) != 1) {
            return std::nullopt;
        }
        connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A writer that gave up between poll and accept leaves nothing.
        if (connection < 0 && errno != ECONNABORTED && errno != EAGAIN && errno != EINTR) {
            ThrowErrno(errno, "accept on " + _path.string());
        }
    }
    std::string message;
    try {
        message = readConnection(connection);
    } catch (...) {
        ::close(connection);
        throw;
    }
    ::close(connection);
    return message;
}

std::string PipeServer::readConnection(int connection) {
    std::string message;
    std::size_t dropped = 0;
    char buffer[16384];
    for (;;) {
        const int ready = WaitReadable(connection, _stop.fd(), _limits.idleTimeoutMs);
        if (ready == 0) {
            DebugOutput::write("pipe " + _path.string() + ": writer silent for " +
                               std::to_string(_limits.idleTimeoutMs) + " ms, message taken as it stands");
            break;
        }
        if (ready < 0) {
            break;
        }
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // end of the message (or a reset connection: what came is kept)
        }
        const std::size_t room = _limits.maxMessageBytes - message.size();
        const std::size_t kept = std::min(room, static_cast<std::size_t>(n));
        message.append(buffer, kept);
        dropped += static_cast<std::size_t>(n) - kept;
    }
    if (dropped > 0) {
        DebugOutput::write("pipe " + _path.string() + ": message cut at " + std::to_string(_limits.maxMessageBytes) +
                           " bytes, " + std::to_string(dropped) + " bytes dropped");
    }
    return message;
}

}  // namespace platform

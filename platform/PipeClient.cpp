#include "platform/PipeClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/PipeServer.h"
#include "platform/UnixSocket.h"

namespace platform {

PipeClient::PipeClient(const std::string& pipeName, int timeoutMs) {
    const auto path = PipeSocketPath(pipeName);
    const auto address = UnixSocketAddress(path);
    if (!address) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "pipe socket " + path.string());
    }

    _socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_socket < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    // The send time-out bounds both the wait for a place in the server's
    // queue of writers and each write.
    if (timeoutMs >= 0) {
        const int ms = timeoutMs > 0 ? timeoutMs : 1;  // a zero time-out would mean none
        timeval timeout{ms / 1000, (ms % 1000) * 1000};
        ::setsockopt(_socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    int rc;
    do {
        rc = ::connect(_socket, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(_socket);
        throw std::system_error(error, std::generic_category(), "connect to pipe " + pipeName);
    }
}

PipeClient::~PipeClient() { close(); }

void PipeClient::write(std::string_view bytes) {
    if (_socket < 0) {
        throw std::system_error(EBADF, std::generic_category(), "pipe closed");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::system_error(errno, std::generic_category(), "write to pipe");
        }
        done += static_cast<std::size_t>(n);
    }
}

void PipeClient::close() {
    if (_socket >= 0) {
        ::close(_socket);
        _socket = -1;
    }
}

bool PipeClient::send(const std::string& pipeName, std::string_view message, int timeoutMs) {
    try {
        PipeClient client(pipeName, timeoutMs);
        client.write(message);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace platform

#include "platform/UnixLineConnection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "platform/UnixSocket.h"

namespace platform {

UnixLineConnection::UnixLineConnection(const std::filesystem::path& path) {
    const auto address = UnixSocketAddress(path);
    if (!address) return;
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return;
    _fd = std::move(fd);
}

bool UnixLineConnection::send(const std::string& line) {
    if (!_fd) return false;
    const std::string text = line + "\n";
    return ::send(_fd.get(), text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

std::optional<std::string> UnixLineConnection::next(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto end = _buffer.find('\n'); end != std::string::npos) {
            std::string line = _buffer.substr(0, end);
            _buffer.erase(0, end + 1);
            return line;
        }
        if (!_fd || _closed) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{_fd.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return std::nullopt;
        char chunk[512];
        const ssize_t got = ::recv(_fd.get(), chunk, sizeof chunk, 0);
        if (got <= 0) {
            _closed = true;
            return std::nullopt;
        }
        _buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace platform

#include "broadcast/tests/ClassroomClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace castrel::test {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

platform::UniqueFd BoundSocket(int type, int& port) {
    platform::UniqueFd fd(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::system_error(errno, std::generic_category(), "bind on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool WaitReadable(int fd, int timeoutMs) {
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, timeoutMs) > 0;
}

}  // namespace

int FreeTcpPort() {
    int port = 0;
    BoundSocket(SOCK_STREAM, port);
    return port;
}

ClassroomClient::ClassroomClient(int port) : _socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_in address = Loopback(port);
    if (::connect(_socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::system_error(errno, std::generic_category(), "connect to 127.0.0.1:" + std::to_string(port));
    }
    const int on = 1;
    ::setsockopt(_socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void ClassroomClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(_socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            throw std::system_error(errno, std::generic_category(), "send to Castrel");
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool ClassroomClient::trySend(std::string_view bytes, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
        const ssize_t n = ::send(_socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{_socket.get(), POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> ClassroomClient::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const auto end = _pending.find('\n'); end != std::string::npos) {
            std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !WaitReadable(_socket.get(), static_cast<int>(left.count()))) {
            return std::nullopt;
        }
        char buffer[65536];
        const ssize_t n = ::recv(_socket.get(), buffer, sizeof buffer, 0);
        if (n <= 0) {
            return std::nullopt;
        }
        _pending.append(buffer, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> ClassroomClient::readLines(std::size_t count, int timeoutMs) {
    std::vector<std::string> lines;
    while (lines.size() < count) {
        auto line = readLine(timeoutMs);
        if (!line) {
            break;
        }
        lines.push_back(std::move(*line));
    }
    return lines;
}

bool ClassroomClient::waitClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Looked at once at least, also with no time left.
        const auto left = std::max<std::chrono::milliseconds::rep>(
            0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (!WaitReadable(_socket.get(), static_cast<int>(left))) {
            return false;
        }
        char buffer[65536];
        if (::recv(_socket.get(), buffer, sizeof buffer, 0) <= 0) {
            return true;
        }
    }
}

void ClassroomClient::reset() {
    const linger abort{1, 0};
    ::setsockopt(_socket.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    _socket.reset();
}

BroadcastReceiver::BroadcastReceiver() {
    _socket = BoundSocket(SOCK_DGRAM, _port);
    const int on = 1;
    ::setsockopt(_socket.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

std::optional<BroadcastReceiver::Datagram> BroadcastReceiver::receive(int timeoutMs) {
    if (!WaitReadable(_socket.get(), timeoutMs)) {
        return std::nullopt;
    }
    char buffer[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec part{buffer, sizeof buffer};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(_socket.get(), &header, 0);
    if (n < 0) {
        return std::nullopt;
    }
    Datagram datagram{std::string(buffer, static_cast<std::size_t>(n)), std::chrono::system_clock::now()};
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            datagram.at =
                std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        }
    }
    return datagram;
}

}  // namespace castrel::test

#include "platform/UdpSenderCheck.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "platform/FileContents.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

// An address as /proc/net shows it: IPv4 as its mapped IPv6 form.
using Address = std::array<std::uint8_t, 16>;

Address Mapped(const in_addr& v4) {
    Address address{};
    address[10] = 0xff;
    address[11] = 0xff;
    std::memcpy(address.data() + 12, &v4, 4);
    return address;
}

bool IsWildcard(const Address& a) {
    static const Address any{};
    static const Address anyV4 = Mapped(in_addr{INADDR_ANY});
    return a == any || a == anyV4;
}

bool IsMappedV4(const Address& a) {
    return std::all_of(a.begin(), a.begin() + 10, [](auto b) { return b == 0; }) && a[10] == 0xff && a[11] == 0xff;
}

bool IsLoopback(const Address& a) {
    static const Address loopbackV6 = [] {
        Address l{};
        l[15] = 1;
        return l;
    }();
    return a == loopbackV6 || (IsMappedV4(a) && a[12] == 127);
}

// An address of one of this machine's interfaces.
bool IsLocal(const Address& a) {
    if (IsLoopback(a)) {
        return true;
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* item = list; item != nullptr && !found; item = item->ifa_next) {
        if (item->ifa_addr == nullptr) {
            continue;
        }
        if (item->ifa_addr->sa_family == AF_INET) {
            found = Mapped(reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr) == a;
        } else if (item->ifa_addr->sa_family == AF_INET6) {
            found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(item->ifa_addr)->sin6_addr, a.data(), 16) == 0;
        }
    }
    ::freeifaddrs(list);
    return found;
}

// "0100007F" (4 bytes) or 32 hex digits (16 bytes): each group of 8 digits
// is one 32-bit word as the kernel holds it, printed in host order.
std::optional<Address> ParseAddress(const std::string& hex) {
    if (hex.size() != 8 && hex.size() != 32) {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t word = 0; word < hex.size() / 8; ++word) {
        std::uint32_t value = 0;
        if (std::sscanf(hex.c_str() + word * 8, "%8x", &value) != 1) {
            return std::nullopt;
        }
        std::memcpy(bytes.data() + word * 4, &value, 4);
    }
    if (hex.size() == 8) {
        in_addr v4;
        std::memcpy(&v4, bytes.data(), 4);
        return Mapped(v4);
    }
    return bytes;
}

// The kernel's socket diagnostics (NETLINK_SOCK_DIAG), asked for the one UDP
// socket bound to the address and port: the owner of the socket that would
// take a datagram sent to that address and port, without reading the
// table of every socket. Nothing when the kernel knows no such socket
// (gone, or bound otherwise) or cannot be asked (no UDP diagnostics).
class SocketDiag {
public:
    std::optional<uid_t> ownerOf(const Address& address, std::uint16_t port) {
        if (!_fd && !open()) {
            return std::nullopt;
        }
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } message{};
        message.header.nlmsg_len = sizeof message;
        message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        message.header.nlmsg_flags = NLM_F_REQUEST;
        message.header.nlmsg_seq = ++_sequence;
        message.request.sdiag_protocol = IPPROTO_UDP;
        message.request.idiag_states = ~0u;
        message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
        message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
        // The socket's own end goes where the kernel takes the datagram's
        // destination: its lookup is the one that delivers datagrams.
        message.request.id.idiag_dport = htons(port);
        if (IsMappedV4(address)) {
            message.request.sdiag_family = AF_INET;
            std::memcpy(message.request.id.idiag_dst, address.data() + 12, 4);
        } else {
            message.request.sdiag_family = AF_INET6;
            std::memcpy(message.request.id.idiag_dst, address.data(), 16);
        }
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(_fd.get(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                     sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
            _fd.reset();
            return std::nullopt;
        }
        alignas(nlmsghdr) char answer[8192];
        for (;;) {
            const ssize_t n = ::recv(_fd.get(), answer, sizeof answer, 0);
            if (n <= 0) {
                _fd.reset();
                return std::nullopt;
            }
            int left = static_cast<int>(n);
            for (auto* part = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(part, left);
                 part = NLMSG_NEXT(part, left)) {
                if (part->nlmsg_seq != _sequence) {
                    continue;  // the late answer of an earlier question
                }
                if (part->nlmsg_type == SOCK_DIAG_BY_FAMILY && part->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                    return static_cast<const inet_diag_msg*>(NLMSG_DATA(part))->idiag_uid;
                }
                return std::nullopt;  // NLMSG_ERROR: no such socket, or no UDP diagnostics
            }
        }
    }

private:
    bool open() {
        _fd.reset(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (!_fd) {
            return false;
        }
        // The kernel answers at once; the bound only keeps a receive loop from hanging.
        const timeval limit{1, 0};
        ::setsockopt(_fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return true;
    }

    UniqueFd _fd;
    std::uint32_t _sequence = 0;
};

// The user this process runs as. Read once: the programs never change user,
// and asking is a system call on every datagram's check.
uid_t Self() {
    static const uid_t self = ::geteuid();
    return self;
}

// Every socket of /proc/net/udp and /proc/net/udp6 bound to the port on
// the address or on all addresses: another user's among them makes the
// owner another user.
SenderOwner OwnerFromSocketTables(const Address& source, std::uint16_t port) {
    const uid_t self = Self();
    bool seen = false;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        const auto content = ReadFileContents(table);
        if (!content) {
            continue;
        }
        std::istringstream lines(*content);
        std::string line;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits;
            unsigned long uid = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) {
                continue;
            }
            const std::size_t colon = local.find(':');
            if (colon == std::string::npos || std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) {
                continue;
            }
            const auto address = ParseAddress(local.substr(0, colon));
            if (!address || (*address != source && !IsWildcard(*address))) {
                continue;
            }
            if (uid != self) {
                return SenderOwner::OtherUser;
            }
            seen = true;
        }
    }
    return seen ? SenderOwner::ThisUser : SenderOwner::Unknown;
}

}  // namespace

SenderOwner UdpSenderCheck::ownerOf(const sockaddr* from, socklen_t length) {
    Address source{};
    std::uint16_t port = 0;
    if (from == nullptr) {
        return SenderOwner::Unknown;
    }
    if (from->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(from);
        source = Mapped(v4->sin_addr);
        port = ntohs(v4->sin_port);
    } else if (from->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(from);
        std::memcpy(source.data(), &v6->sin6_addr, 16);
        port = ntohs(v6->sin6_port);
    } else {
        return SenderOwner::Unknown;
    }
    // A wildcard-bound socket sends from the address of this machine that
    // the route chose; an address of another machine proves nothing.
    if (!IsLocal(source)) {
        return SenderOwner::Unknown;
    }

    // One socket per thread: the receive loops each ask from their own.
    thread_local SocketDiag diag;
    if (const std::optional<uid_t> owner = diag.ownerOf(source, port)) {
        return *owner == Self() ? SenderOwner::ThisUser : SenderOwner::OtherUser;
    }
    return OwnerFromSocketTables(source, port);
}

}  // namespace platform

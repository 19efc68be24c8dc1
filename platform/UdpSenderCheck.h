#pragma once

#include <sys/socket.h>

namespace platform {

// Who owns the socket a UDP datagram came from.
enum class SenderOwner {
    ThisUser,   // a socket of this user on this machine
    OtherUser,  // a socket of another user
    Unknown,    // no local socket has that address (a remote sender, or one already closed)
};

// The same-user trust of the local UDP channels: a datagram counts only
// when its sending socket, looked up by its source address and port,
// belongs to this user. The kernel is asked for that one socket (socket
// diagnostics over netlink); where it cannot tell, /proc/net/udp and
// /proc/net/udp6 are read. The sender must still hold its socket when the
// receiver asks, so senders keep their socket open rather than closing it
// right after the send.
class UdpSenderCheck {
public:
    static SenderOwner ownerOf(const sockaddr* from, socklen_t length);
    static bool isSameUser(const sockaddr* from, socklen_t length) {
        return ownerOf(from, length) == SenderOwner::ThisUser;
    }
};

}  // namespace platform

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include "platform/UdpSenderCheck.h"
#include "platform/tests/ProbePath.h"
#include "tests/support/ChildProcess.h"

namespace {

using platform::SenderOwner;
using platform::UdpSenderCheck;

class Socket {
public:
    explicit Socket(int family) : _fd(socket(family, SOCK_DGRAM, 0)) {}
    ~Socket() { close(); }
    void close() {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    int fd() const { return _fd; }

private:
    int _fd;
};

// A receiving socket on 127.0.0.1 (or on all addresses of both families).
std::uint16_t BindReceiver(const Socket& receiver, bool dualStack = false) {
    sockaddr_storage address{};
    socklen_t length;
    if (dualStack) {
        int off = 0;
        setsockopt(receiver.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_any;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    EXPECT_EQ(bind(receiver.fd(), reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(getsockname(receiver.fd(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    return ntohs(dualStack ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

void SendTo(const Socket& sender, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(sendto(sender.fd(), "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
}

struct Received {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&from); }
};

Received Receive(const Socket& receiver) {
    Received received;
    char buffer[64];
    EXPECT_GT(recvfrom(receiver.fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&received.from),
                       &received.length),
              0);
    return received;
}

TEST(UdpSenderCheck, DatagramsOfThisUserAndOfAnotherAreToldApart) {
    Socket receiver(AF_INET);
    const std::uint16_t port = BindReceiver(receiver);

    Socket mine(AF_INET);
    SendTo(mine, port);
    const Received own = Receive(receiver);
    EXPECT_EQ(UdpSenderCheck::ownerOf(own.address(), own.length), SenderOwner::ThisUser);
    EXPECT_TRUE(UdpSenderCheck::isSameUser(own.address(), own.length));

    lumo::test::ChildProcess other("/usr/bin/setpriv",
                                   {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                    platform::test::ProbePath().string(), "udp-send", std::to_string(port)});
    ASSERT_EQ(other.readLine(), "ready");
    const Received foreign = Receive(receiver);
    EXPECT_EQ(UdpSenderCheck::ownerOf(foreign.address(), foreign.length), SenderOwner::OtherUser);
    EXPECT_FALSE(UdpSenderCheck::isSameUser(foreign.address(), foreign.length));
}

TEST(UdpSenderCheck, DualStackReceiverSeesMappedAddresses) {
    Socket receiver(AF_INET6);
    const std::uint16_t port = BindReceiver(receiver, true);
    Socket mine(AF_INET);
    SendTo(mine, port);
    const Received own = Receive(receiver);
    ASSERT_EQ(own.from.ss_family, AF_INET6);
    EXPECT_EQ(UdpSenderCheck::ownerOf(own.address(), own.length), SenderOwner::ThisUser);
}

// A sender connected to another peer is not the socket the kernel would
// hand a datagram to its port; the socket tables still name its owner.
TEST(UdpSenderCheck, ASenderConnectedElsewhereIsStillKnown) {
    Socket receiver(AF_INET);
    const std::uint16_t port = BindReceiver(receiver);
    Socket elsewhere(AF_INET);
    const std::uint16_t elsewherePort = BindReceiver(elsewhere);
    Socket connected(AF_INET);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(elsewherePort);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(connected.fd(), reinterpret_cast<sockaddr*>(&peer), sizeof peer), 0);
    SendTo(connected, port);
    const Received own = Receive(receiver);
    EXPECT_EQ(UdpSenderCheck::ownerOf(own.address(), own.length), SenderOwner::ThisUser);
}

TEST(UdpSenderCheck, ClosedOrRemoteSendersAreUnknown) {
    Socket receiver(AF_INET);
    const std::uint16_t port = BindReceiver(receiver);
    Socket gone(AF_INET);
    SendTo(gone, port);
    gone.close();
    const Received late = Receive(receiver);
    EXPECT_EQ(UdpSenderCheck::ownerOf(late.address(), late.length), SenderOwner::Unknown);

    // A host elsewhere whose port happens to be one of ours proves nothing.
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "203.0.113.5", &remote.sin_addr);
    EXPECT_EQ(UdpSenderCheck::ownerOf(reinterpret_cast<sockaddr*>(&remote), sizeof remote), SenderOwner::Unknown);
    EXPECT_EQ(UdpSenderCheck::ownerOf(nullptr, 0), SenderOwner::Unknown);
}

}  // namespace

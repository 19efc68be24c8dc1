#include "common/runtime/UDPSender.h"

#include <Poco/Net/DatagramSocket.h>
#include <fcntl.h>

namespace {

// Nothing is read from these sockets: the smallest receive buffer keeps
// what peers may send back to them from piling up.
Poco::Net::DatagramSocket OpenSendingSocket(Poco::Net::SocketAddress::Family family) {
    Poco::Net::DatagramSocket socket(family);
    socket.setReceiveBufferSize(1);
    ::fcntl(socket.impl()->sockfd(), F_SETFD, FD_CLOEXEC);
    return socket;
}

// sendto on one socket from several threads at once is safe.
Poco::Net::DatagramSocket& SendingSocket(Poco::Net::SocketAddress::Family family) {
    static Poco::Net::DatagramSocket v4 = OpenSendingSocket(Poco::Net::SocketAddress::IPv4);
    if (family == Poco::Net::SocketAddress::IPv4) {
        return v4;
    }
    static Poco::Net::DatagramSocket v6 = OpenSendingSocket(Poco::Net::SocketAddress::IPv6);
    return v6;
}

}  // namespace

UDPSender::UDPSender(Poco::Net::SocketAddress destination) : _destination(std::move(destination)) {}

int UDPSender::Send(std::string text) {
    return SendingSocket(_destination.family()).sendTo(text.data(), static_cast<int>(text.size()), _destination);
}

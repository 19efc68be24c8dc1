#include "common/runtime/UDPSender.h"

#include <Poco/Net/DatagramSocket.h>

UDPSender::UDPSender(Poco::Net::SocketAddress destination) : _destination(std::move(destination)) {}

int UDPSender::Send(std::string text) {
    Poco::Net::DatagramSocket socket(_destination.family());
    socket.connect(_destination);
    return socket.sendBytes(text.data(), static_cast<int>(text.size()));
}

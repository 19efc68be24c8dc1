#pragma once

#include <string>

#include <Poco/Net/SocketAddress.h>

// Sends one datagram to a local peer on a socket of its own, made for the
// call and closed after it. Network errors reach the caller as Poco
// exceptions; a datagram to a port where nobody listens is simply lost.
class UDPSender {
public:
    explicit UDPSender(Poco::Net::SocketAddress destination);

    // The number of bytes sent.
    int Send(std::string text);

private:
    Poco::Net::SocketAddress _destination;
};

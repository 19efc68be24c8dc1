#pragma once

#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>

#include <chrono>
#include <optional>
#include <string>

namespace lumo::test {

// A socket of the test on 127.0.0.1 that plays a peer: requests go out
// with its address as the sender, answers and notices come back to it.
class LoopbackSocket {
public:
    LoopbackSocket() { _socket.setReceiveTimeout(Poco::Timespan(0, 100000)); }

    Poco::Net::SocketAddress address() const { return _socket.address(); }
    int port() const { return _socket.address().port(); }

    // The next datagram, or nothing within the time.
    std::optional<std::string> next(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[8192];
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                return std::string(buffer, _socket.receiveBytes(buffer, sizeof buffer));
            } catch (const Poco::TimeoutException&) {
            }
        }
        return std::nullopt;
    }

private:
    Poco::Net::DatagramSocket _socket{Poco::Net::SocketAddress("127.0.0.1", 0), false};
};

}  // namespace lumo::test

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace castrel::test {

// A classroom client as the network sees it: a plain TCP connection to
// 127.0.0.1 that writes bytes and reads "\n"-ended lines.
class ClassroomClient {
public:
    // Connects; throws std::system_error when nobody listens.
    explicit ClassroomClient(int port);

    void send(std::string_view bytes);
    // Sends what the connection takes within the time; false when the
    // server closed it or did not take all of it.
    bool trySend(std::string_view bytes, int timeoutMs);
    // The next line without its "\n"; nothing at the end of the connection
    // or when none came within the time.
    std::optional<std::string> readLine(int timeoutMs = 5000);
    std::vector<std::string> readLines(std::size_t count, int timeoutMs = 5000);
    // True when the server closed the connection within the time (what it
    // still sent is read and dropped); 0 looks once.
    bool waitClosed(int timeoutMs);
    // Ends the connection with a reset instead of an orderly close.
    void reset();

private:
    platform::UniqueFd _socket;
    std::string _pending;
};

// A receiver of the status broadcast bound to 127.0.0.1 on a free port.
class BroadcastReceiver {
public:
    BroadcastReceiver();
    int port() const { return _port; }

    struct Datagram {
        std::string text;
        // When it reached the socket (the kernel's stamp, so the test's own
        // scheduling does not count).
        std::chrono::system_clock::time_point at;
    };
    std::optional<Datagram> receive(int timeoutMs);

private:
    platform::UniqueFd _socket;
    int _port = 0;
};

// A TCP port of 127.0.0.1 that nobody listens on now.
int FreeTcpPort();

}  // namespace castrel::test

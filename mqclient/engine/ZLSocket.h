#pragma once

#include <atomic>

namespace ZELK {

// A connection's socket, shared by the connection and its session: either
// may close it, and it is closed once only, since the next connection's
// socket can get the same number.
class ZLSocket {
public:
    explicit ZLSocket(int handle) : _handle(handle) {}
    ~ZLSocket() { close(); }
    ZLSocket(const ZLSocket&) = delete;
    ZLSocket& operator=(const ZLSocket&) = delete;

    // The number, kept after the close for log lines.
    int handle() const { return _handle; }
    bool isOpen() const { return !_closed.load(); }
    // Shuts both directions down and closes the socket; later calls do nothing.
    void close();

private:
    const int _handle;
    std::atomic<bool> _closed{false};
};

}  // namespace ZELK

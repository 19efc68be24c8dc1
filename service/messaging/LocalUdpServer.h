#pragma once

#include <memory>

#include "common/runtime/ThreadBase.h"

// The service's receiving end of the local UDP channel: the receive loop
// that takes the requests arriving at 127.0.0.1 on the service's port and
// raises each, one after the other, as the event hub's UDP event
// (UDPRunnable).
class LocalUdpServer {
public:
    enum State { kRunning = 1, kStopped = 2 };

    explicit LocalUdpServer(int port);
    // Stops the receive thread and waits for it.
    ~LocalUdpServer();
    LocalUdpServer(const LocalUdpServer&) = delete;
    LocalUdpServer& operator=(const LocalUdpServer&) = delete;

    // Binds 127.0.0.1 on the port and starts the receive thread unless it
    // runs; always 0. Throws Poco::Exception when the port cannot be bound.
    int Start();

    int GetPort() const { return _port; }
    int GetState() const { return _state; }

private:
    int _port;
    std::unique_ptr<ThreadBase> _thread;
    int _state = kStopped;
};

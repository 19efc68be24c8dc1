#pragma once

#include "common/runtime/UdpJsonMessage.h"

// Where the engine's notices to the service go: each is sent once as one
// datagram, nothing is awaited and nothing is repeated. The program sends
// them to 127.0.0.1 on the service's port as last learned from the guard.
class ServiceSender {
public:
    virtual ~ServiceSender() = default;
    virtual void Send(const UdpJsonMessage& message) = 0;
    // The port the notices go to, for the log.
    virtual int Port() const = 0;
};

#pragma once

#include "upload/engine/ServiceSender.h"

// The engine's notices to the service, each one datagram to 127.0.0.1 on
// g_servicePort as it stands when the notice goes. A notice that cannot be
// sent is logged at warning level and dropped.
class ServicePortSender : public ServiceSender {
public:
    void Send(const UdpJsonMessage& message) override;
    int Port() const override;
};

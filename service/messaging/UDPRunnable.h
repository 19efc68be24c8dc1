#pragma once

#include "common/runtime/LocalUdpReceiver.h"

class LocalUdpServer;

// The service's receive loop of the local UDP channel: the programs' shared
// loop (LocalUdpReceiver) on the server's port, numbering requests by the
// service's 84 action words and raising them as the event hub's UDP event.
class UDPRunnable : public LocalUdpReceiver {
public:
    explicit UDPRunnable(LocalUdpServer* server);

    // Says the port ("port="), then receives until stopped.
    void run() override;
};

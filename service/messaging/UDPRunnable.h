#pragma once

#include <string>

#include "common/runtime/RunnableBase.h"
#include "platform/Waker.h"

class LocalUdpServer;

// The receive loop of the local UDP channel. Each datagram (at most 51199
// bytes) whose sending socket this user still holds is parsed as
// {"req","id","data"} and raised as the event hub's UDP event on this
// thread, so requests are
// handled one after the other in arrival order. A repeat of the same
// datagram from the same sender within 100 microseconds of the last one
// handled is dropped. Bad datagrams and failures of the handlers are
// logged and the loop goes on.
class UDPRunnable : public RunnableBase {
public:
    static constexpr int kMaxDatagram = 51199;

    explicit UDPRunnable(LocalUdpServer* server);

    void run() override;

protected:
    // Wakes the loop from its wait for the next datagram.
    void Wake() override;

private:
    LocalUdpServer* _server;
    platform::Waker _wake;
};

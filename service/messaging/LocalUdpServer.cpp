#include "service/messaging/LocalUdpServer.h"

#include <memory>

#include "common/log/LogFront.h"
#include "service/messaging/UDPRunnable.h"

LocalUdpServer::LocalUdpServer(int port) : _port(port) {}

// The thread's destructor stops the loop and joins it.
LocalUdpServer::~LocalUdpServer() = default;

int LocalUdpServer::Start() {
    if (_thread && _state == kRunning) {
        return 0;
    }
    auto runnable = std::make_unique<UDPRunnable>(this);
    runnable->Bind();
    // The line names every address as the design's server did; the socket
    // is on the loopback only, which the end says.
    const std::string bound = runnable->BoundAddress();
    _thread = std::make_unique<ThreadBase>(runnable.release());
    _thread->Start();
    Log::Info(L"Starting UDP server, host: 0.0.0.0:", _port, L" (bound to ", std::wstring(bound.begin(), bound.end()),
              L")");
    _state = kRunning;
    return 0;
}

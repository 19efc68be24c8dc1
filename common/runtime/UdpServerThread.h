#pragma once

#include <Poco/BasicEvent.h>

#include <memory>
#include <string>

#include "common/runtime/ActionTable.h"
#include "common/runtime/ThreadBase.h"
#include "common/runtime/UDPEventArgs.h"

class LocalUdpReceiver;

// A program's UDP receive loop on 127.0.0.1 on a thread of its own: the
// shared loop (LocalUdpReceiver), raising each request on the program's
// event as a UDPEventArgs numbered by its action table, one at a time, on
// the server's thread.
//
//     UdpServerThread server(port, UploadUdpActionNames, g_uploadUdpEvent);
//     server.Start();
//     ...
//     server.Stop();    // joins the thread
class UdpServerThread {
public:
    UdpServerThread(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event);
    ~UdpServerThread();
    UdpServerThread(const UdpServerThread&) = delete;
    UdpServerThread& operator=(const UdpServerThread&) = delete;

    // Binds the port and starts the thread unless it runs already. Throws
    // Poco::Net::NetException when the port cannot be bound.
    void Start();
    void Stop();

    // Sends one datagram to 127.0.0.1 on `port` from the server's own
    // socket, so that the peer sees the server's port as its source (peers
    // that check who answers them rely on it). Throws Poco::Exception on a
    // network failure, and when the server does not run.
    int SendFrom(int port, const std::string& text);

private:
    int _port;
    ActionTable _actions;
    Poco::BasicEvent<UDPEventArgs>& _event;
    std::unique_ptr<ThreadBase> _thread;
    LocalUdpReceiver* _receiver = nullptr;  // owned by _thread
};

#pragma once

#include <Poco/BasicEvent.h>

#include <memory>

#include "common/runtime/ActionTable.h"
#include "common/runtime/ThreadBase.h"
#include "common/runtime/UDPEventArgs.h"

// The upload tool's UDP receive loop on 127.0.0.1: the programs' shared
// loop (LocalUdpReceiver), raising each request on the upload tool's event
// as a UDPEventArgs numbered by its action table, one at a time, on the
// server's own thread.
//
//     UploadUdpServer server(port, UploadUdpActionNames, g_uploadUdpEvent);
//     server.Start();
//     ...
//     server.Stop();    // joins the thread
class UploadUdpServer {
public:
    UploadUdpServer(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event);
    ~UploadUdpServer();
    UploadUdpServer(const UploadUdpServer&) = delete;
    UploadUdpServer& operator=(const UploadUdpServer&) = delete;

    // Binds the port and starts the thread unless it runs already. Throws
    // Poco::Net::NetException when the port cannot be bound.
    void Start();
    void Stop();

private:
    int _port;
    ActionTable _actions;
    Poco::BasicEvent<UDPEventArgs>& _event;
    std::unique_ptr<ThreadBase> _thread;
};

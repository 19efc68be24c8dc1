#include "upload/app/UploadUdpServer.h"

#include "common/runtime/LocalUdpReceiver.h"

UploadUdpServer::UploadUdpServer(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event)
    : _port(port), _actions(actions), _event(event) {}

UploadUdpServer::~UploadUdpServer() { Stop(); }

void UploadUdpServer::Start() {
    if (_thread) {
        return;
    }
    auto receiver = std::make_unique<LocalUdpReceiver>(_port, _actions, _event);
    receiver->Bind();
    _thread = std::make_unique<ThreadBase>(receiver.release());
    _thread->Start();
}

void UploadUdpServer::Stop() { _thread.reset(); }

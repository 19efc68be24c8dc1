#include "common/runtime/UdpServerThread.h"

#include <Poco/Exception.h>

#include "common/runtime/LocalUdpReceiver.h"

UdpServerThread::UdpServerThread(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event)
    : _port(port), _actions(actions), _event(event) {}

UdpServerThread::~UdpServerThread() { Stop(); }

void UdpServerThread::Start() {
    if (_thread) {
        return;
    }
    auto receiver = std::make_unique<LocalUdpReceiver>(_port, _actions, _event);
    receiver->Bind();
    _receiver = receiver.get();
    _thread = std::make_unique<ThreadBase>(receiver.release());
    _thread->Start();
}

void UdpServerThread::Stop() {
    _thread.reset();
    _receiver = nullptr;
}

int UdpServerThread::SendFrom(int port, const std::string& text) {
    if (_receiver == nullptr) {
        throw Poco::IllegalStateException("UDP server not running");
    }
    return _receiver->SendFrom(port, text);
}

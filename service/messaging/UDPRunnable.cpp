#include "service/messaging/UDPRunnable.h"

#include "common/log/WLogLine.h"
#include "service/events/EventHub.h"
#include "service/messaging/LocalUdpServer.h"
#include "service/messaging/UdpActionNames.h"

UDPRunnable::UDPRunnable(LocalUdpServer* server)
    : LocalUdpReceiver(server->GetPort(), ServiceActions(), EventHub::Instance()->UdpEvent()) {}

void UDPRunnable::run() {
    WLogLine(LogSink::Instance(), 8).GetStream() << L"port=" << GetPort() << std::endl;
    LocalUdpReceiver::run();
}

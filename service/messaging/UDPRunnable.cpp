#include "service/messaging/UDPRunnable.h"

#include "service/events/EventHub.h"
#include "service/log/ServiceLog.h"
#include "service/messaging/LocalUdpServer.h"
#include "service/messaging/UdpActionNames.h"

UDPRunnable::UDPRunnable(LocalUdpServer* server)
    : LocalUdpReceiver(server->GetPort(), ServiceActions(), EventHub::Instance()->UdpEvent()) {}

void UDPRunnable::run() {
    ServiceLog::Info(L"port=", GetPort());
    LocalUdpReceiver::run();
}

#include "service/messaging/UDPRunnable.h"

#include "common/log/LogFront.h"
#include "service/events/EventHub.h"
#include "service/messaging/LocalUdpServer.h"
#include "service/messaging/UdpActionNames.h"

UDPRunnable::UDPRunnable(LocalUdpServer* server)
    : LocalUdpReceiver(server->GetPort(), ServiceActions(), EventHub::Instance()->UdpEvent()) {}

void UDPRunnable::run() {
    Log::Info(L"port=", GetPort());
    LocalUdpReceiver::run();
}

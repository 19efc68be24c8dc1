#include "upload/app/ServicePortSender.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include "common/log/Log.h"
#include "common/runtime/UDPSender.h"
#include "upload/app/UploadPorts.h"

void ServicePortSender::Send(const UdpJsonMessage& message) {
    const int port = Port();
    try {
        UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port))).Send(message.ToString());
    } catch (const Poco::Exception& e) {
        Log::Warning("UDP NET exception::", e.displayText(), "code:", e.code(), "SERVICE PORT:", port);
    }
}

int ServicePortSender::Port() const { return g_servicePort.load(); }

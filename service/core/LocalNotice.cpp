#include "service/core/LocalNotice.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include "common/log/LogFront.h"
#include "common/runtime/UDPSender.h"

void SendLocalMessage(int port, const UdpJsonMessage& message) {
    UDPSender(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port & 0xFFFF))).Send(message.ToString());
}

void NotifyPeer(int port, const std::string& req, int id, const Poco::JSON::Object& data) {
    try {
        SendLocalMessage(port, UdpJsonMessage(req, id, data));
    } catch (const Poco::Exception& e) {
        Log::Error(req, " not sent: ", e.displayText());
    }
}

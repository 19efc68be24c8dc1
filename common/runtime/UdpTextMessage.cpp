#include "common/runtime/UdpTextMessage.h"

#include "common/runtime/JsonWire.h"

std::string UdpTextMessage::ToString() const {
    Poco::JSON::Object message;
    message.set("req", _req);
    message.set("id", _id);
    message.set("data", _data);
    return CompactJson(message);
}

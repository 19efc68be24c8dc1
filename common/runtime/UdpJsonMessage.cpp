#include "common/runtime/UdpJsonMessage.h"

#include "common/runtime/JsonWire.h"

UdpJsonMessage::UdpJsonMessage(std::string req, int id, Poco::JSON::Object data)
    : _req(std::move(req)), _id(id), _data(std::move(data)) {}

std::string UdpJsonMessage::ToString() const {
    Poco::JSON::Object message;
    message.set("req", _req);
    message.set("id", _id);
    message.set("data", _data);
    return CompactJson(message);
}

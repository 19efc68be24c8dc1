#include "common/runtime/UDPEventArgs.h"

#include <Poco/JSON/Parser.h>

UDPEventArgs::UDPEventArgs(std::string req, int id, Poco::Dynamic::Var data, Poco::Net::SocketAddress sender,
                           ActionTable actions)
    : _req(std::move(req)), _id(id), _data(std::move(data)), _sender(std::move(sender)) {
    _command = LookupAction(actions, _req);
}

Poco::Dynamic::Var UDPEventArgs::Structured() const {
    if (_data.isString()) return Poco::JSON::Parser().parse(_data.extract<std::string>());
    return _data;
}

Poco::JSON::Object UDPEventArgs::GetDataObject() const { return *Structured().extract<Poco::JSON::Object::Ptr>(); }

Poco::JSON::Array::Ptr UDPEventArgs::GetDataArray() const { return Structured().extract<Poco::JSON::Array::Ptr>(); }

std::string UDPEventArgs::GetDataText() const { return _data.convert<std::string>(); }

#include "common/runtime/UDPEventArgs.h"

UDPEventArgs::UDPEventArgs(std::string req, int id, std::string data, Poco::Net::SocketAddress sender,
                           ActionTable actions)
    : _req(std::move(req)), _id(id), _data(std::move(data)), _sender(std::move(sender)) {
    _command = LookupAction(actions, _req);
}

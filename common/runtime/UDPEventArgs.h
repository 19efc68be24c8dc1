#pragma once

#include <Poco/Dynamic/Var.h>
#include <Poco/EventArgs.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/SocketAddress.h>

#include <string>

#include "common/runtime/ActionTable.h"

// One request of the local UDP channel as its receive loop raises it: the
// action word with its command number in the program's action table, the
// id, the "data" member as the receive loop parsed it, and the sender, to
// whom replies go. Handlers read "data" from here and never parse the
// datagram again.
class UDPEventArgs : public Poco::EventArgs {
public:
    UDPEventArgs(std::string req, int id, Poco::Dynamic::Var data, Poco::Net::SocketAddress sender,
                 ActionTable actions);
    ~UDPEventArgs() override = default;

    int GetCommand() const { return _command; }
    const std::string& GetReq() const { return _req; }
    int GetId() const { return _id; }
    // "data" as parsed: an object, an array, a string, a number …
    const Poco::Dynamic::Var& GetData() const { return _data; }
    // "data" as an object. Some peers send the object as JSON text in a
    // string, which is read as the object it holds. Throws the JSON
    // library's exception when "data" is neither.
    Poco::JSON::Object GetDataObject() const;
    // "data" as an array, sent as such or as JSON text in a string.
    Poco::JSON::Array::Ptr GetDataArray() const;
    // "data" as text: a string as it is, an object or array as JSON written
    // with an indent of 2, for handlers that keep or log the text.
    std::string GetDataText() const;
    const Poco::Net::SocketAddress& GetSender() const { return _sender; }

private:
    // The object or array in "data", parsing the text of a string.
    Poco::Dynamic::Var Structured() const;

    int _command = kUnknownCommand;
    std::string _req;
    int _id;
    Poco::Dynamic::Var _data;
    Poco::Net::SocketAddress _sender;
};

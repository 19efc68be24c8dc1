#pragma once

#include <string>

// Bodies of the "0201" business messages (MsgHead and BusinessMsg of the
// service's schema), kept apart so that only this file sees the generated
// classes.

// The smart pen's status request: type "messagePen", the JSON text as data,
// the head {"0064", "lumoclient", "unknow", "", ""}, serialised.
std::string BuildPenStatusBody(const std::string& request);

// The data of a received BusinessMsg; whatever a partial parse left in it
// (usually empty) when the bytes are no complete message.
std::string ReadBusinessData(const std::string& body);

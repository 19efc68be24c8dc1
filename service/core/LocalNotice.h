#pragma once

#include <Poco/JSON/Object.h>

#include <string>

#include "common/runtime/UdpJsonMessage.h"

// Sends the message to 127.0.0.1 on the low 16 bits of `port`. Network
// errors reach the caller as Poco exceptions.
void SendLocalMessage(int port, const UdpJsonMessage& message);
// A notice to a local peer whose loss only matters to the log: a failed
// send leaves the line "<req> not sent: <reason>".
void NotifyPeer(int port, const std::string& req, int id, const Poco::JSON::Object& data);

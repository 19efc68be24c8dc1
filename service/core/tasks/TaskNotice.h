#pragma once

#include <Poco/JSON/Object.h>

#include <string>

// A worker task's notice to the web-page client: id 60001 to 127.0.0.1 on
// the client's port as it is at the moment of sending. A notice that cannot
// be sent leaves a log line and ends nothing.
void SendTaskNotice(const std::string& req, const Poco::JSON::Object& data);

#pragma once

#include <memory>
#include <string>

#include "service/speech/SpeechAuth.h"

namespace Poco {
class Exception;
namespace Net {
class WebSocket;
}
}  // namespace Poco

// The cloud speech service's websocket: the signed request and the
// connection, plain first, then secure.

// The request path for the language: lang=en for 3 and 4, lang=cn for 0 to
// 2 (with "&hotWordId=" and the id before its first "," when there is one);
// empty for the languages the service does not serve.
std::string CloudRequestPath(int language, const std::string& hotWordId, const std::string& authString);

// Installs the process's client TLS context: the service's certificate is
// verified against "rootcert.pem" in the program's folder, and one that
// fails is rejected. Once, before the first secure connection.
void InstallClientTlsContext();

// The service runs inside a virtual machine: no secure connection is tried
// there. Set once at start-up.
void SetRunsInVirtualMachine(bool inside);

// A connected websocket whose opening frame (the session id) was read, or
// null. The plain port first; when that fails in any way (refused,
// blocked, an answer that is no upgrade) the secure port.
std::unique_ptr<Poco::Net::WebSocket> ConnectCloudWebsocket(const SpeechAccount& account, int language,
                                                            const std::string& hotWordId);
std::unique_ptr<Poco::Net::WebSocket> ConnectCloudWebsocketSecure(const SpeechAccount& account, int language,
                                                                  const std::string& hotWordId);

// The socket error of a network exception as the recognizer's codes count
// it: 10035 would block, 10053 aborted, 10054 reset, 10060 timed out, 10038
// not a socket; other errors keep their own number, none 0.
int SocketErrorCode(const Poco::Exception& error);

#pragma once

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include <istream>
#include <string>

// Small helpers shared by the download and the upload side of the HTTP client.
namespace trabex::trbHttp {

// Connecting, sending and receiving.
inline const Poco::Timespan kTimeout(10, 0);

// The path and query of `uri`, "/" when empty.
std::string pathAndQuery(const Poco::URI& uri);
// Same scheme, host and port.
bool sameOrigin(const Poco::URI& a, const Poco::URI& b);
// The URI as it may appear in a message: without its user information.
std::string publicText(const Poco::URI& uri);
// Shuts the session's connection down so that a blocked read or write ends;
// callable from another thread. Errors (no connection yet) are ignored.
void shutdownConnection(Poco::Net::HTTPClientSession& session);
// Reads `stream` to its end or up to `limit` bytes, whichever comes first.
std::string readBounded(std::istream& stream, std::size_t limit);

}  // namespace trabex::trbHttp

#pragma once

#include <Poco/Net/SocketAddress.h>

#include <string>

// Only this user's programs command the local UDP channels. A sending socket
// that is gone by now may have been another user's, closed at once to hide
// its owner, so such datagrams count as untrusted too; this user's programs
// send from sockets they keep (UDPSender).
// Returns why the datagram must be dropped, for the log; empty when it counts.
std::string UntrustedSenderReason(const Poco::Net::SocketAddress& sender);

#include "common/runtime/LocalSenderTrust.h"

#include "platform/UdpSenderCheck.h"

std::string UntrustedSenderReason(const Poco::Net::SocketAddress& sender) {
    switch (platform::UdpSenderCheck::ownerOf(sender.addr(), sender.length())) {
        case platform::SenderOwner::ThisUser:
            return {};
        case platform::SenderOwner::OtherUser:
            return "Dropped a datagram from another user's socket " + sender.toString();
        case platform::SenderOwner::Unknown:
            break;
    }
    return "Dropped a datagram from a socket of no known owner " + sender.toString();
}

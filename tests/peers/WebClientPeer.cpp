// The web-page client as the service's tests meet it: a UDP socket on
// 127.0.0.1 that sends the service what it is told and prints the answers
// and notices that reach it (UdpPeerLoop.h). "--port N" takes a fixed port,
// else an ephemeral one.
#include "tests/peers/UdpPeerLoop.h"

int main(int argc, char** argv) {
    Poco::Net::DatagramSocket socket(
        Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(lumo::peer::PortArgument(argc, argv))), false);
    return lumo::peer::RunPeer(socket);
}

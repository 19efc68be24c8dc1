// The guard as the service's tests meet it: a UDP socket on 127.0.0.1 whose
// port it publishes as GUARDPORT under Software\lumo, printing what reaches
// it (UdpPeerLoop.h). "--port N" takes a fixed port, else an ephemeral one.
#include "tests/peers/UdpPeerLoop.h"

int main(int argc, char** argv) {
    Poco::Net::DatagramSocket socket(
        Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(lumo::peer::PortArgument(argc, argv))), false);
    platform::Registry().setDword("Software\\lumo", "GUARDPORT", socket.address().port());
    return lumo::peer::RunPeer(socket);
}

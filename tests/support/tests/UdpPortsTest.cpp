// Who holds a UDP port, as a test that needs a fixed port tells it.
#include <Poco/Net/DatagramSocket.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/UdpPorts.h"

namespace {

TEST(UdpPorts, AHeldPortNamesItsProgramAndAFreeOneNothing) {
    int port = 0;
    {
        Poco::Net::DatagramSocket held(Poco::Net::SocketAddress("127.0.0.1", 0), false);
        port = held.address().port();
        EXPECT_EQ(lumo::test::UdpPortHolder(port), "test_ports_tests (pid " + std::to_string(::getpid()) + ")");
        const std::string why = lumo::test::WaitForFreeUdpPorts({port}, 200);
        EXPECT_NE(why.find("UDP port " + std::to_string(port) + " is held by test_ports_tests"), std::string::npos)
            << why;
    }
    EXPECT_EQ(lumo::test::UdpPortHolder(port), "");
    EXPECT_EQ(lumo::test::WaitForFreeUdpPorts({port}, 200), "");
}

}  // namespace

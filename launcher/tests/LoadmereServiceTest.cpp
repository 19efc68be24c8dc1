// The service closes the splash with its first keep-alive from the web-page
// client: Loadmere and the real Velmaro, the client a peer on the service's
// UDP port.
#include <gtest/gtest.h>

#include <string>

#include "launcher/tests/LoadmereProgram.h"
#include "service/tests/ServiceProgram.h"
#include "tests/support/XvfbDisplay.h"

namespace {

TEST(LoadmereWithTheService, TheFirstKeepAliveClosesTheSplash) {
    lumo::test::XvfbDisplay display;
    loadmere::test::LoadmereProgram splashProgram;
    auto splash = splashProgram.start({"0"});
    ASSERT_NE(loadmere::test::WaitShown(), 0u) << splashProgram.log();

    lumo::test::ServiceProgram service;
    auto velmaro = service.start();
    ASSERT_TRUE(service.waitLumoPort()) << service.log();
    ASSERT_TRUE(service.waitRunning()) << service.log();
    EXPECT_FALSE(splash->wait(0).has_value()) << "the splash waits for the client";

    lumo::test::UdpPeer client("webclient_peer");
    client.send("lumo", R"({"req":"keeplive","id":1,"data":{"uiport":)" + std::to_string(client.port()) + "}}");
    EXPECT_TRUE(client.next(10000)) << "the service answers the keep-alive";
    EXPECT_EQ(splash->wait(20000), 0) << splashProgram.log();
    EXPECT_NE(splashProgram.log().find("receive Close MES"), std::string::npos) << splashProgram.log();
    EXPECT_EQ(velmaro->stop(SIGTERM, 20000), 0);
}

}  // namespace

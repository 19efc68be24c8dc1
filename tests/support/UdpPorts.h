#pragma once

#include <string>
#include <vector>

namespace lumo::test {

// Who holds a UDP port of this machine, for a test that needs one of the
// design's fixed ports (56500, 56789, ...) and must not fail when a real
// Sendrel or Velmaro runs beside it: "Sendrel (pid 4242)", or "a program
// this test cannot see" when the holder is another user's; empty when the
// port binds on 127.0.0.1 and on all addresses.
std::string UdpPortHolder(int port);

// Waits up to `timeoutMs` for every port to be free. Empty when they are;
// else why not, for the test's skip message:
//
//     if (const std::string held = WaitForFreeUdpPorts({56796}, 10000); !held.empty()) GTEST_SKIP() << held;
std::string WaitForFreeUdpPorts(const std::vector<int>& ports, int timeoutMs);

}  // namespace lumo::test

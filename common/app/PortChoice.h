#pragma once

#include <functional>
#include <map>
#include <vector>

namespace lumo::app {

// Where each program of the local UDP channel starts its port search; until
// a peer tells them otherwise, the programs also expect each other there.
inline constexpr int kServiceFirstPort = 56789;  // Velmaro
inline constexpr int kUploadFirstPort = 56500;   // Sendrel
inline constexpr int kGuardFirstPort = 56800;    // Wardel

// The ports the configuration excludes from the search. Filled once by
// LoadPortExclusions on the main thread before the search; read-only
// afterwards.
extern std::vector<int> ExcludedPorts;
extern std::map<int, int> ExcludedPortRanges;

// Adds the exclusions of "Velmaro.json" beside the program to the tables.
void LoadPortExclusions();
bool IsExcludedPort(int port);

// The first port from `firstPort` up that is not excluded and binds on
// 127.0.0.1 and on all addresses; 0 (with an error line) when no port up
// to 65535 is free. The port is free again when this returns: the caller
// binds it itself.
int FindFreeUdpPort(int firstPort);

// The search with the bind: `bind` binds the port found and throws when it
// cannot, as when another program took the port since the search (two
// programs that start at once): the search then goes on from the next
// port. The port bound, or 0 when none was.
int BindFreeUdpPort(int firstPort, const std::function<void(int port)>& bind);

}  // namespace lumo::app

#include "common/app/PortChoice.h"

#include "common/app/ConfigFile.h"
#include "common/runtime/PortSearch.h"

namespace lumo::app {

std::vector<int> ExcludedPorts;
std::map<int, int> ExcludedPortRanges;

void LoadPortExclusions() { ReadExcludedPorts(ExcludedPorts, ExcludedPortRanges); }

bool IsExcludedPort(int port) { return IsPortInExclusions(port, ExcludedPorts, ExcludedPortRanges); }

int FindFreeUdpPort(int firstPort) { return SearchFreeUdpPort(firstPort, IsExcludedPort); }

}  // namespace lumo::app

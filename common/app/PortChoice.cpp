#include "common/app/PortChoice.h"

#include <exception>

#include "common/app/ConfigFile.h"
#include "common/runtime/PortSearch.h"

namespace lumo::app {

std::vector<int> ExcludedPorts;
std::map<int, int> ExcludedPortRanges;

void LoadPortExclusions() { ReadExcludedPorts(ExcludedPorts, ExcludedPortRanges); }

bool IsExcludedPort(int port) { return IsPortInExclusions(port, ExcludedPorts, ExcludedPortRanges); }

int FindFreeUdpPort(int firstPort) { return SearchFreeUdpPort(firstPort, IsExcludedPort); }

int BindFreeUdpPort(int firstPort, const std::function<void(int port)>& bind) {
    for (int port = FindFreeUdpPort(firstPort); port != 0; port = FindFreeUdpPort(port + 1)) {
        try {
            bind(port);
            return port;
        } catch (const std::exception&) {
            if (port == 65535) break;
        }
    }
    return 0;
}

}  // namespace lumo::app

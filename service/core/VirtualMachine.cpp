#include "service/core/VirtualMachine.h"

#include <fstream>
#include <string>

#include "common/app/ConfigFile.h"

bool RunsInVirtualMachine() {
    if (lumo::app::GetServiceConfigInt("IgnoreVirtualMachine") == 1) return false;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) return line.find(" hypervisor") != std::string::npos;
    }
    return false;
}

#include "service/core/startup/Firewall.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "common/app/ModulePath.h"
#include "platform/FirewallList.h"

using lumo::app::GetModuleDirA;
using lumo::app::GetModulePathA;

namespace {

// The firewall's result codes, as its texts print them.
constexpr unsigned long kOutOfMemory = 0x8007000E;
constexpr unsigned long kWin32Facility = 0x80070000;

}  // namespace

int FirewallAuthorizeApp(std::string imagePath, std::string name) {
    platform::FirewallList list;
    try {
        if (list.contains(imagePath)) {
            std::printf("Authorized application %s is enabled in the firewall./n", imagePath.c_str());
            return 0;
        }
        std::printf("Authorized application %s is disabled in the firewall./n", imagePath.c_str());
        list.add(imagePath, name);
        std::printf("Authorized application %s is now enabled in the firewall./n", imagePath.c_str());
    } catch (const std::invalid_argument&) {
        // An empty name cannot become the entry's name.
        std::printf("SysAllocString failed: 0x%08lx/n", kOutOfMemory);
        std::printf("WindowsFirewallAddApp failed:0x%08lx/n", kOutOfMemory);
    } catch (const std::system_error& e) {
        const unsigned long code = kWin32Facility | static_cast<unsigned long>(e.code().value() & 0xFFFF);
        std::printf("Add failed: 0x%08lx/n", code);
        std::printf("WindowsFirewallAddApp failed:0x%08lx/n", code);
    }
    std::fflush(stdout);
    return 0;
}

void FirewallThreadBody() {
    std::string folder;
    std::string self;
    GetModuleDirA(folder);
    GetModulePathA(self);
    FirewallAuthorizeApp(folder + "Sendrel", "Sendrel.exe");
    FirewallAuthorizeApp(self, "Velmaro.exe");
}

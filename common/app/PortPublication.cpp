#include "common/app/PortPublication.h"

#include <cstdint>
#include <system_error>

#include "common/log/LogFront.h"
#include "platform/Registry.h"

namespace lumo::app {

namespace {

constexpr const char* kLumoKey = "Software\\lumo";

}  // namespace

bool WritePortValue(const char* name, int port) {
    try {
        platform::Registry().setDword(kLumoKey, name, static_cast<std::uint32_t>(port));
    } catch (const std::system_error&) {
        return false;
    }
    Log::Info("注册表写入成功！");
    return true;
}

bool WriteLumoPort(int port) { return WritePortValue("LUMOPORT", port); }

int ReadGuardPort() { return static_cast<int>(platform::Registry().dword(kLumoKey, "GUARDPORT").value_or(0)); }

}  // namespace lumo::app

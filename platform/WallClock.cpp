#include "platform/WallClock.h"

#include "platform/Injectable.h"

namespace platform {
namespace {

Injectable<std::chrono::system_clock::time_point()> g_source;

}  // namespace

std::chrono::system_clock::time_point WallClock::now() {
    if (const auto injected = g_source.call()) {
        return *injected;
    }
    return std::chrono::system_clock::now();
}

std::time_t WallClock::time() { return std::chrono::system_clock::to_time_t(now()); }

void WallClock::setSource(Source source) { g_source.set(std::move(source)); }

}  // namespace platform

#include "platform/TickCount.h"

#include <time.h>

#include "platform/Injectable.h"

namespace platform {
namespace {

Injectable<std::uint64_t()> g_source;

}  // namespace

std::uint32_t TickCount::now() {
    if (const auto injected = g_source.call()) {
        return static_cast<std::uint32_t>(*injected);
    }
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

void TickCount::setSource(Source source) { g_source.set(std::move(source)); }

}  // namespace platform

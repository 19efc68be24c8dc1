#include "upload/engine/PassPacing.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/log/Log.h"

namespace {

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void PassPacing::NoteFailed() {
    const int failures = ++_failed;
    const std::int64_t doubled = static_cast<std::int64_t>(_firstDelayMs) << std::min(failures - 1, 20);
    const std::int64_t delayMs = std::min<std::int64_t>(doubled, _capMs);
    _nextMs = SteadyMs() + delayMs;
    Log::Warning(failures, " failed upload passes in a row: next pass in ", delayMs, " ms");
}

void PassPacing::Clear() {
    _failed = 0;
    _nextMs = 0;
}

bool PassPacing::Due() const { return SteadyMs() >= _nextMs; }

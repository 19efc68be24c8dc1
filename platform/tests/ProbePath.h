#pragma once

#include <filesystem>

#include "platform/Module.h"

namespace platform::test {

// The probe program (PlatformProbe.cpp), built beside the tests.
inline std::filesystem::path ProbePath() { return Module::programDir() / "platform_probe"; }

}  // namespace platform::test

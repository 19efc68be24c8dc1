#pragma once

#include <string_view>

namespace platform {

// The programs of this system are built without the ".exe" of their
// design names: "Velmaro.exe" (any letter case of the suffix) stands for
// "Velmaro", as a name or at the end of a path. Names inside messages keep
// their suffix; this mapping is for files and processes only.
std::string_view WithoutExe(std::string_view nameOrPath);

}  // namespace platform

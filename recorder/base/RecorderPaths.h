#pragma once

#include <filesystem>

namespace scrivo {

// Folder of the executable that loaded the recorder (not of the library itself):
// the log, "Velmaro.json" and the cursor-effect icons are looked up there.
std::filesystem::path hostProgramFolder();

// Points the recorder at another folder (tests, or a host that keeps its files apart).
void setHostProgramFolder(const std::filesystem::path& folder);

}  // namespace scrivo

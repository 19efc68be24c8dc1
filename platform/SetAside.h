#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// Moves an unreadable file out of the way and keeps it: it is renamed to
// "<file><suffix>", or "<file><suffix>.2", ".3" … when that name is taken,
// so an earlier set-aside is never overwritten. The new name, or nothing
// when the file cannot be renamed.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, const std::string& suffix);

}  // namespace platform

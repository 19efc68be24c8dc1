#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole content of a file; nothing when it cannot be read.
std::optional<std::string> ReadFileContents(const std::filesystem::path& path);

// Replaces the file's content at once: the text goes to a temp file in the
// same folder (mode 0600), which is flushed to disk and renamed over the
// file, so a reader sees either the old or the new content, never a part.
// The folder is created (mode 0700) when missing. Throws std::system_error on failure.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace platform

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The version resource of a program or library: a text of "Key=Value"
// lines ("FileVersion", "ProductVersion") that the build compiles into the
// module (lumo_version() in CMake) and writes beside its file as the
// sidecar "<file>.version", where other programs read it.
class VersionInfo {
public:
    // A value of this module's compiled-in text; nothing when the module
    // has no version or no such key.
    static std::optional<std::string> own(std::string_view key);
    // A value of the version of the program or library `file`, from its
    // sidecar; "X.exe" stands for the file "X".
    static std::optional<std::string> ofFile(const std::filesystem::path& file, std::string_view key);
    // The value of `key` in a version text.
    static std::optional<std::string> valueOf(std::string_view text, std::string_view key);
};

}  // namespace platform

#include "platform/VersionInfo.h"

#include "platform/FileContents.h"
#include "platform/ProgramName.h"

// Defined, hidden in each module, by the source that lumo_version()
// generates; a module without one leaves it null.
extern "C" __attribute__((weak, visibility("hidden"))) const char* const lumo_module_version;

namespace platform {

std::optional<std::string> VersionInfo::own(std::string_view key) {
    if (&lumo_module_version == nullptr || lumo_module_version == nullptr) {
        return std::nullopt;
    }
    return valueOf(lumo_module_version, key);
}

std::optional<std::string> VersionInfo::ofFile(const std::filesystem::path& file, std::string_view key) {
    const auto text = ReadFileContents(std::string(WithoutExe(file.string())) + ".version");
    return text ? valueOf(*text, key) : std::nullopt;
}

std::optional<std::string> VersionInfo::valueOf(std::string_view text, std::string_view key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace platform

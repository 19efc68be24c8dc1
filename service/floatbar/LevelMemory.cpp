#include "service/floatbar/LevelMemory.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "common/log/LogFront.h"

namespace {

// The text at offset 0, up to its zero byte; a level never needs more than
// a few bytes, so longer text is cut there.
std::string TextAt(const void* data) {
    char text[16];
    std::memcpy(text, data, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    return text;
}

}  // namespace

LevelMemory::LevelMemory(const std::filesystem::path& programFolder) {
    try {
        _memory.emplace(platform::SharedMemory::create(kName, kSize, programFolder / "volummem.dat"));
    } catch (const std::system_error& e) {
        Log::Error("voluMem not made: ", e.what());
    }
}

std::optional<int> LevelMemory::Read() const {
    if (!_memory) return std::nullopt;
    std::string text = TextAt(_memory->data());
    for (int tries = 0; tries < 3; ++tries) {
        const std::string again = TextAt(_memory->data());
        if (again == text) break;
        text = again;
    }
    int level = 0;
    if (std::sscanf(text.c_str(), "%d", &level) != 1) level = 0;
    return level;
}

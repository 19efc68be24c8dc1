#pragma once

#include <filesystem>
#include <optional>

#include "platform/SharedMemory.h"

// The microphone level that the recorder writes for the toolbar: the shared
// memory "voluMem" of 1024 bytes over "./volummem.dat" beside the program,
// which the toolbar creates (the file created or emptied) and the recorder
// opens by name. It holds the level 0-100 as decimal text ending in a zero
// byte at offset 0.
class LevelMemory {
public:
    static constexpr const char* kName = "voluMem";
    static constexpr std::size_t kSize = 1024;

    // Creates the memory over the file in `programFolder`; without it (the
    // mapping could not be made) Read always gives nothing.
    explicit LevelMemory(const std::filesystem::path& programFolder);

    bool Exists() const { return _memory.has_value(); }
    // The level written last: 0 for an empty text or one that is no number.
    // The writer takes no lock, so the text is read until two reads agree
    // (a few times at most): a rewrite caught half-way is not shown.
    std::optional<int> Read() const;

private:
    std::optional<platform::SharedMemory> _memory;
};

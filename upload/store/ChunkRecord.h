#pragma once

#include <cstdint>
#include <string>

// One chunk of a file to upload: the file, its first and last byte and how
// far its upload came.
struct ChunkRecord {
    std::string path;
    std::int64_t first = 0;
    std::int64_t last = 0;
    int state = 0;
};

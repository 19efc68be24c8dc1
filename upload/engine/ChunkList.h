#pragma once

#include <string>
#include <vector>

#include "upload/store/ChunkRecord.h"

// The chunks a new job's video is cut into: 10 MiB each.
inline constexpr int kChunkBytes = 10485760;

// Appends the file's chunks to `out`: the file itself when it fits one
// chunk, else "<file>_part<i>.mp4" for chunk i, each chunkSize bytes but the
// last; nothing for an empty file. Only the file's length is read; the chunk
// files are cut when they are uploaded. `sizeKB` receives the length in KiB.
// False, logged with the system's reason, when the file cannot be opened.
bool BuildChunkList(const std::string& file, int chunkSize, std::vector<ChunkRecord>* out, int* sizeKB);

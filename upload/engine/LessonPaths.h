#pragma once

#include <cstdint>
#include <string>

// The files of a lesson folder. Paths are in the ANSI code page.

// The folder and a name, joined with one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// True when the file can be opened for reading; then `size` is its length
// in bytes. False, with `size` untouched, otherwise.
bool QueryFileSize(const std::string& path, std::int64_t* size);

// The folder's "info.json" can be opened for reading (it is not read).
bool HasInfoJson(const std::string& folder);

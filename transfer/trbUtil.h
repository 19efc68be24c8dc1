#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace trabex::trbUtil {

// Returns `path` when `isTaken` says it is free, else the first free
// "folder/stem(N).ext" for N = 2, 3, ...
std::string uniqueLocalPath(const std::string& path, const std::function<bool(const std::string&)>& isTaken);
// True when anything (file, folder, link) exists at `path`.
bool pathExists(const std::string& path);
// Removes the file (never a folder) at `path`: 0 when removed or absent, else -1.
int deleteFile(const std::string& path);
// 16 dashes and a random UUID: 52 characters.
std::string createBoundary();
// The string members of the JSON object `text`, a later member replacing an
// earlier one of the same name; false when `text` is not a JSON object.
bool parseParameters(std::map<std::string, std::string>& fields, const std::string& text);
// Microseconds of the monotonic clock.
int64_t nowMicros();

}  // namespace trabex::trbUtil

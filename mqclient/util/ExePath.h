#pragma once

#include <string>

namespace ZELK {

// The running program's file name, folder and file name without extension
// (the part before the last "."; the whole name when it has none).
std::string getExeFileName();
std::string getExeDir();
std::string getExeBaseName();

}  // namespace ZELK

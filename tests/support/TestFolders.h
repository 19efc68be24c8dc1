#pragma once

#include <filesystem>
#include <string>

namespace lumo::test {

// Each test case runs with its own temp root holding the XDG folders
// (config/, data/, runtime/) that the environment points at; the root is
// removed when the case ends.
const std::filesystem::path& TestRoot();

// Folder of the built programs and libraries (build/bin).
std::filesystem::path BinDir();

// Top of the source tree (for fixtures).
std::filesystem::path SourceDir();

}  // namespace lumo::test

#include "tests/support/TestFolders.h"

#include <cstdlib>

namespace lumo::test {
namespace {

// The environment names the folders when the test runs elsewhere; the
// build's own folders serve otherwise (test discovery passes only the first
// variable of the tests' environment on).
std::filesystem::path EnvPath(const char* name, const char* built) {
    const char* value = std::getenv(name);
    return (value == nullptr || *value == '\0') ? built : value;
}

}  // namespace

std::filesystem::path BinDir() { return EnvPath("LUMO_BIN_DIR", LUMO_BUILT_BIN_DIR); }

std::filesystem::path SourceDir() { return EnvPath("LUMO_SOURCE_DIR", LUMO_BUILT_SOURCE_DIR); }

}  // namespace lumo::test

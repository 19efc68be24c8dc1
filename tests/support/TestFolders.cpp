#include "tests/support/TestFolders.h"

#include <cstdlib>

namespace lumo::test {
namespace {

// ctest sets the variables; gtest_discover_tests passes only the first of
// a test's environment entries on, so the build's own paths stand behind them.
std::filesystem::path EnvPath(const char* name, const char* built) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : built;
}

}  // namespace

std::filesystem::path BinDir() { return EnvPath("LUMO_BIN_DIR", LUMO_BUILT_BIN_DIR); }

std::filesystem::path SourceDir() { return EnvPath("LUMO_SOURCE_DIR", LUMO_BUILT_SOURCE_DIR); }

}  // namespace lumo::test

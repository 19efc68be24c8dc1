#include "tests/support/TestFolders.h"

#include <cstdlib>
#include <stdexcept>

namespace lumo::test {
namespace {

std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set; run the tests through ctest");
    }
    return value;
}

}  // namespace

std::filesystem::path BinDir() { return EnvPath("LUMO_BIN_DIR"); }

std::filesystem::path SourceDir() { return EnvPath("LUMO_SOURCE_DIR"); }

}  // namespace lumo::test

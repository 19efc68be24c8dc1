#include "tests/support/TestFolders.h"

namespace lumo::test {

std::filesystem::path BinDir() { return LUMO_BUILT_BIN_DIR; }

std::filesystem::path SourceDir() { return LUMO_BUILT_SOURCE_DIR; }

}  // namespace lumo::test

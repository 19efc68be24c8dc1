#include "tests/support/TempRoot.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace lumo::test {
namespace {

std::filesystem::path MakeRoot(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    const std::filesystem::path root = pattern;
    for (const char* sub : {"config", "data", "runtime"}) {
        std::filesystem::create_directory(root / sub);
        std::filesystem::permissions(root / sub, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    return root;
}

}  // namespace

TempRoot::TempRoot(const std::string& prefix)
    : _owner(::getpid()),
      _path(MakeRoot(prefix)),
      _config("XDG_CONFIG_HOME", (_path / "config").string()),
      _data("XDG_DATA_HOME", (_path / "data").string()),
      _runtime("XDG_RUNTIME_DIR", (_path / "runtime").string()) {}

TempRoot::~TempRoot() {
    // A forked child that ends through exit() leaves the folder to its parent.
    if (::getpid() != _owner) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace lumo::test

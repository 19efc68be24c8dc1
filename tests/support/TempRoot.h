#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace lumo::test {

// A temp folder of its own, removed with the object, holding the per-user folders
// config/, data/ and runtime/ (mode 0700) that XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR name while it lives: the registry store, the runtime sockets and the
// data files of a test case or a benchmark run stay in it and meet no other run's.
//
//     lumo::test::TempRoot root("lumo-bench");
//     ... root.path() / "work" ...
class TempRoot {
public:
    // Throws std::system_error when the folder cannot be made.
    explicit TempRoot(const std::string& prefix = "lumo-test");
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    pid_t _owner;  // the process that made the folder and removes it
    std::filesystem::path _path;
    ScopedEnv _config;
    ScopedEnv _data;
    ScopedEnv _runtime;
};

}  // namespace lumo::test

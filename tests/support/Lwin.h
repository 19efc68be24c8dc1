#pragma once

// `lwin` run from a test: its exit code and what it printed.
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

struct LwinRun {
    int exitCode = -1;
    std::string output;
};

inline LwinRun RunLwin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(BinDir() / "lwin").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    LwinRun result;
    result.output = CommandOutput(argv, &result.exitCode, 30000);
    return result;
}

}  // namespace lumo::test

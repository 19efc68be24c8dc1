#pragma once

// Runs the window tool `lwin` (build/bin) to its end, as a user or another
// program reaches the windows: `RunLwin({"dump", "FloatUIWnd"})`.
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

struct Lwin {
    int exitCode = -1;
    std::string output;
};

inline Lwin RunLwin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{(BinDir() / "lwin").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Lwin result;
    result.output = CommandOutput(argv, &result.exitCode, 30000);
    return result;
}

}  // namespace lumo::test

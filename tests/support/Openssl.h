#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace lumo::test {

// Runs the openssl tool (keys and signatures for the package checks);
// throws with its output when it fails.
inline void Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    int code = -1;
    const std::string output = CommandOutput(argv, &code, 30000);
    if (code != 0) throw std::runtime_error("openssl failed: " + output);
}

}  // namespace lumo::test

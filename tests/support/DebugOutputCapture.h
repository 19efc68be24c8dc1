#pragma once

#include <filesystem>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace lumo::test {

// Sends the debug sink (LUMO_DEBUG_OUTPUT) of the test process, and of the programs it
// starts meanwhile, to an empty file in the test's folder (or at the absolute path
// given) for the object's lifetime; the variable's earlier value comes back after,
// also when the test fails.
//
//     lumo::test::DebugOutputCapture debug;
//     ... code or a child program that writes to the debug sink ...
//     EXPECT_TRUE(debug.contains("no elevation")) << debug.text();
class DebugOutputCapture {
public:
    explicit DebugOutputCapture(const std::filesystem::path& name = "debug.txt");

    // The file, for a child started with an environment of its own.
    const std::filesystem::path& file() const { return _file; }
    // What reached the file so far (empty before the first line).
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    std::filesystem::path _file;
    ScopedEnv _variable;
};

}  // namespace lumo::test

#pragma once

#include <string>
#include <vector>

namespace lumo::test {

// Runs a program to its end with `input` on its standard input; its
// standard output, each line ending with '\n'.
std::string programOutput(const std::vector<std::string>& argv, const std::string& input);

}  // namespace lumo::test

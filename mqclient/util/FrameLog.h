#pragma once

#include <string>

namespace ZELK {

// A raw frame's text for a log line. A login frame carries the password in
// its body, so of a frame whose type field reads 1 only the fields before
// the topic are shown; tickets and tokens in other bodies are masked.
std::string frameLogText(const std::string& frame);

}  // namespace ZELK

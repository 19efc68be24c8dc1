#pragma once

#include <cstdint>
#include <string>

namespace ZELK {

// Milliseconds since 1970-01-01 00:00:00 UTC by the system clock.
int64_t getTimestampMillis();
// The same as decimal text (the time stamp of every message head).
std::string getTimestampText();
// A new random (version 4) UUID as 36 lower-case characters, 8-4-4-4-12.
std::string createUuidText();
// The text of the last system error (errno), for failure reasons in logs.
std::string getLastErrorText();

}  // namespace ZELK

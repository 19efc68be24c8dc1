#pragma once

#include <string>

namespace ZELK {

// The integer value of section/key in an ini file, read as a profile reader
// reads it: the leading decimal number of the value, 0 for a value that is
// no number or is negative; defaultValue when the file or the key is missing.
int readIniInt(const std::string& file, const std::string& section, const std::string& key, int defaultValue);

}  // namespace ZELK

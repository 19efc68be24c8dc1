#pragma once

#include <string>

// A name that stays inside the folder it is put in: not empty, not "." or
// "..", without a separator or a zero byte.
inline bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

#pragma once

#include <cstdint>
#include <string>

namespace sql {

// "%lld" of the value.
std::string int_to_text(std::int64_t value);
// Reads a leading decimal number as "%lld" does; 0 when there is none.
std::int64_t text_to_int(const std::string& text);
// The text without the characters for which isspace holds, at one end.
std::string trim_left(const std::string& text);
std::string trim_right(const std::string& text);

}  // namespace sql

#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// The longest line, in bytes (narrow) or characters (wide), terminator
// included.
constexpr std::size_t kLogLineChars = 81920;

// The text of a printf-style call, cut to the line buffer at a character
// boundary: the thread's buffer, valid until its next call.
const char* log_format(const char* format, va_list args);
// The same for a wide format ("%ls" for wide strings, as glibc reads it).
std::wstring log_format_wide(const wchar_t* format, va_list args);

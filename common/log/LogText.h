#pragma once

#include <string>

// Log text between narrow (UTF-8, the "ANSI code page" here) and wide
// (wchar_t) form. Absent text gives an empty result.
std::wstring to_wide(const char* text);
std::string to_narrow(const wchar_t* text);

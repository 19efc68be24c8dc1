#pragma once

#include <string>

namespace ZELK {

// Conversions between UTF-8, wide text (wchar_t, UTF-32 here) and the local
// code page, which is UTF-8 on this system, over the runtime's iconv
// conversions. Each stops at the first zero character of its input; a byte
// sequence that is not valid in the source encoding becomes U+FFFD.
std::wstring ansiToWide(const std::string& text);
std::string wideToAnsi(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);
// utf8ToWide then wideToAnsi: a text with a zero byte keeps only what is
// before it.
std::string utf8ToAnsi(const std::string& text);

}  // namespace ZELK

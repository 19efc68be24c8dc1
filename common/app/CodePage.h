#pragma once

#include <string>

namespace lumo::app {

// Conversions between wide text (wchar_t) and narrow text of a code page,
// with the code page numbers the programs pass. The "ANSI" and "OEM"
// code pages are UTF-8 on this platform; other numbers name the iconv
// encoding "CP<n>".
enum : unsigned { CP_ACP = 0, CP_OEMCP = 1, CP_UTF8 = 65001 };

std::string WideToMultiByte(std::wstring text, unsigned codePage);
std::wstring MultiByteToWide(std::string text, unsigned codePage);

// Wide text to the OEM code page.
std::string WcharToString(const wchar_t* text);

// ANSI code page text to UTF-8, ending at the first zero byte.
std::string AnsiToUtf8(const std::string& text);
// UTF-8 text to the ANSI code page, ending at the first zero byte.
std::string Utf8ToAnsi(const std::string& text);

}  // namespace lumo::app

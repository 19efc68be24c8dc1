#pragma once

#include <string>
#include <string_view>

// Text conversion between the encodings the programs meet: UTF-8 (logs,
// messages and the "ANSI code page", which is UTF-8 on this platform),
// UTF-16 (files and wire formats that hold it) and wchar_t text (UTF-32 here,
// since wchar_t has 32 bits). Every conversion goes through iconv, so an
// encoding can be swapped by its name in one place.
//
// Malformed input never fails a conversion: an invalid or truncated sequence
// becomes U+FFFD, or '?' where the target encoding cannot hold that.
namespace lumo::text {

// iconv names of the encodings above.
inline constexpr const char* kUtf8 = "UTF-8";
inline constexpr const char* kUtf16 = "UTF-16LE";
inline constexpr const char* kWide = "UTF-32LE";
// The narrow text of the system locale ("ANSI code page", "OEM code page").
inline constexpr const char* kAnsi = kUtf8;

// Converts bytes from one iconv encoding to another. Throws
// std::invalid_argument when iconv does not know either name.
std::string Convert(std::string_view bytes, const char* from, const char* to);

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// Narrow text in a named encoding (iconv name, such as "GBK") to and from
// wchar_t text.
std::wstring ToWide(std::string_view text, const char* encoding);
std::string FromWide(std::wstring_view text, const char* encoding);

// The longest prefix of UTF-8 `text` of at most `maxBytes` bytes that does not
// end inside a character: where a byte-length limit cuts text, cut here.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

}  // namespace lumo::text

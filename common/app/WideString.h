#pragma once

#include <list>
#include <string>

namespace lumo::app {

// Wide-string helpers of the programs.

// Trims C white space (isspace) from both ends, in place.
std::wstring& TrimWide(std::wstring& text);
std::wstring& TrimRightWide(std::wstring& text);
std::wstring& TrimLeftWide(std::wstring& text);

// Replaces, from `start`, the first occurrence of `find` (or, with `all`,
// each one in turn, searching on after the replacement).
void ReplaceAll(std::wstring& text, std::size_t start, const std::wstring& find, const std::wstring& replacement,
                bool all);

// Whether `text` starts with `prefix`; without `caseSensitive`, compared
// after tolower.
bool StartsWith(const std::wstring& text, const std::wstring& prefix, bool caseSensitive);

// Which ends TrimCharSet cuts.
enum TrimEnds { kTrimLeft = 1, kTrimRight = 2, kTrimBoth = 3 };

// `text` without the characters of `set` at the chosen ends, into `out`
// (cleared when nothing else is left).
void TrimCharSet(const std::wstring& text, const std::wstring& set, int ends, std::wstring& out);

// Appends every piece of `text` between `separator`s, trimmed of white space
// (the Unicode white-space characters, not only ASCII).
void SplitTrimmed(const std::wstring& text, wchar_t separator, std::list<std::wstring>& out);

}  // namespace lumo::app

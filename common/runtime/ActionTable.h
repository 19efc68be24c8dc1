#pragma once

#include <span>
#include <string_view>

// A program's table of action words: the index of a word is its command
// number. Words compare exactly (letter case counts) and the first match
// wins; a word that is not in the table (the empty word too) is 999.
using ActionTable = std::span<const char* const>;

inline constexpr int kUnknownCommand = 999;

int LookupAction(ActionTable table, std::string_view word);

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a Windows-style command line into its arguments by the rules of
// the Windows C runtime: the program name (first word) ends at the first
// blank outside quotes, and its quotes are dropped without any backslash
// rule (so "C:\a b\x.exe" is one word); in the other arguments blanks
// inside quotes do not split, 2n backslashes before a quote give n
// backslashes and the quote opens or closes a quoted run, 2n+1 give n and a
// literal quote, "" inside a quoted run is a literal quote, and other
// backslashes stay as they are.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The same for a text of arguments only (the parameters of a program).
std::vector<std::string> SplitArguments(std::string_view arguments);

}  // namespace platform

#pragma once

#include <string>

// Percent-encoding of texts that go into URLs and into the gateway's
// answers: ASCII letters and digits and "-", "_", ".", "~" stay, a blank
// becomes "+", every other byte "%" and two upper-case hex digits (a
// UTF-8 "é" becomes "%C3%A9").
std::string UrlEncode(const std::string& text);

// The upper-case hex digit of 0-15.
char HexDigit(unsigned value);

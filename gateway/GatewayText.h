#pragma once

#include <string>

// Texts of the gateway library: request ids, the conversion between the
// ANSI code page of the process and UTF-8 at the transport, and formatted
// log texts.
namespace Portaxe {

// A new request id: a random GUID printed as 36 characters, upper-case hex
// in groups of 8, 4, 4, 4 and 12 joined by hyphens, the third group in
// lower case ("%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X").
std::string NewRequestId();

// Through UTF-16, character by character; what the target cannot hold
// becomes its default character. Empty stays empty.
std::string AnsiToUtf8(const std::string& text);
std::string Utf8ToAnsi(const std::string& text);

}  // namespace Portaxe

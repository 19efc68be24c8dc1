#pragma once

#include <string>

// The threshold front end (used by the message-queue client and the audio
// agent). Every text is echoed to the debug sink; texts of level 2, 4, 8, 16
// or 32 not above the threshold and at most 10240 bytes long also become one
// LogLine of `prefix` (or, when empty, the module prefix) followed by the text.
void log_print(int level, const std::string& text, const std::string& prefix);

// "prefix text\r\n" to the debug sink (the module prefix for an empty prefix).
void log_debug_output(const std::string& text, const std::string& prefix);

// The module prefix (empty at start), the threshold (32 at start) and the
// configuration's report flag (2 at start; stored only).
void log_set_module(const std::string& prefix);
void log_set_level(int level);
void log_set_flag(int value);

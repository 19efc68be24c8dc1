#pragma once

#include <string>

#include "common/log/Log_Cfg_T.h"

// The prefixes of a log line and their parts: time, level name, process,
// thread and subject, in that order.

// Appends the prefixes `style` selects; `subject` is the formatted subject
// prefix (empty: none).
void log_append_prefixes(std::string& out, const Log_Cfg_T& cfg, int level, int style, const std::string& subject);

// "[%-8.8s]" without cutting a character in two.
std::string log_subject_prefix(const char* subject);
// "[%-8.8ls]": eight wide characters.
std::string log_wide_subject_prefix(const wchar_t* subject);

// The name of the smallest level bit not below `level` ("UNK" beyond 256).
const char* log_level_name(int level);

// The moment of a line, counted from the configuration's start time and tick
// so that times within a run stay consistent with milliseconds: the file form
// ("%Y-%m-%d_%H-%M-%S"), or the short ("%H:%M:%S") or long
// ("%y/%m/%d-%H:%M:%S") form with " %03d" milliseconds. `buf` holds at least
// 128 bytes.
const char* log_time_text(const Log_Cfg_T& cfg, char* buf, bool file_form, bool short_form);

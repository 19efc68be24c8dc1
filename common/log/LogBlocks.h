#pragma once

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"

// The header and footer blocks of a log file, written with the logger's lock
// held and flushed; nothing with the style "none". `created`: "Created" or
// "Continued"; `end`: "End" or "Continue".
int log_write_head(Log_IO* io, const Log_Cfg_T& cfg, bool created);
int log_write_tail(Log_IO* io, const Log_Cfg_T& cfg, bool end);

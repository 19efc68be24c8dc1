#pragma once

#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_IO.h"

// Rotates the log file (called with the logger's lock held): ends it with the
// "Continue" footer, backs it up under "<stem>_<file time>[_N].log" (the file
// itself when the configuration overwrites), deleting a backup beyond the
// count first, and starts the emptied file with the "Continued" header. The
// output's backup result, or 0 without an output.
int log_rotate(Log_IO* io, const Log_Cfg_T& cfg);

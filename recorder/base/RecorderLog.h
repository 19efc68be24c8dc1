#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace scrivo {

// The recorder's own log: "log/record.log" in the host program's folder, rolled at
// 10 MiB with 10 backups, information level and up. The folder must exist; without
// it the lines are dropped and recording goes on.
log4cplus::Logger& getRecorderLogger();

// Sends the module's log statements (the sound capture's) and the screen
// grab's lines into this log.
void routeCaptureLog();

}  // namespace scrivo

// Each line carries its source file, line and function through log4cplus.
#define SCRIVO_DEBUG(msg) LOG4CPLUS_DEBUG(::scrivo::getRecorderLogger(), msg)
#define SCRIVO_INFO(msg) LOG4CPLUS_INFO(::scrivo::getRecorderLogger(), msg)
#define SCRIVO_WARN(msg) LOG4CPLUS_WARN(::scrivo::getRecorderLogger(), msg)
#define SCRIVO_ERROR(msg) LOG4CPLUS_ERROR(::scrivo::getRecorderLogger(), msg)

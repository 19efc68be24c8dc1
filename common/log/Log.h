#pragma once

// Everything a program or library needs to write its log.
#include "common/log/LogFront.h"
#include "common/log/LogLine.h"
#include "common/log/LogModule.h"
#include "common/log/LogPrint.h"
#include "common/log/LogSink.h"
#include "common/log/LogStreamWrite.h"
#include "common/log/Log_Cfg_T.h"
#include "common/log/Log_Impl_T.h"
#include "common/log/WLogLine.h"

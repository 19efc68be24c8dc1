#include "broadcast/LogLevel.h"

#include "common/log/LogModule.h"

bool LogLevelWritten(int level) {
    const Log_Impl_T* logger = *log_instance();
    return logger != nullptr && (level & logger->cfg().level()) != 0;
}

#include "broadcast/LogLevel.h"

#include "common/log/LogModule.h"

bool LogLevelWritten(int level) {
    const LogInstanceUse use;
    const Log_Impl_T* logger = use.get();
    return logger != nullptr && (level & logger->cfg().level()) != 0;
}

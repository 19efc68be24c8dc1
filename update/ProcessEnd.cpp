#include "update/ProcessEnd.h"

#include <unistd.h>

#include "common/log/LogModule.h"

void EndProcessNow() {
    if (Log_Impl_T* log = *log_instance()) log->flush();
    ::_exit(0);
}

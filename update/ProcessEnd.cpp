#include "update/ProcessEnd.h"

#include <unistd.h>

#include "common/log/LogModule.h"

void EndProcessNow() {
    if (const LogInstanceUse use; use.get() != nullptr) use.get()->flush();
    ::_exit(0);
}

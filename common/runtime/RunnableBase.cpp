#include "common/runtime/RunnableBase.h"

void RunnableBase::Reset() {
    _running = true;
    _code = 0;
    _text.clear();
}

void RunnableBase::SetRunning(bool running) {
    _running = running;
    if (!running) {
        Wake();
    }
}

#include "common/runtime/ThreadBase.h"

#include <Poco/Exception.h>

ThreadBase::ThreadBase(RunnableBase* runnable) : _runnable(runnable) {}

ThreadBase::~ThreadBase() {
    StopRunnable();
    if (_started) {
        try {
            join();
        } catch (const Poco::SystemException&) {
            // The owner joined it already.
        }
    }
}

void ThreadBase::Start() {
    // Set before the body runs: a body that tests the flag first thing, or a
    // stop that comes while the thread starts, must see it.
    _runnable->SetRunning(true);
    start(*_runnable);
    _started = true;
}

void ThreadBase::StopRunnable() {
    if (_runnable) {
        _runnable->SetRunning(false);
    }
}

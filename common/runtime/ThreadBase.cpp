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
    start(*_runnable);
    _started = true;
    _runnable->SetRunning(true);
}

void ThreadBase::StopRunnable() {
    if (_runnable) {
        _runnable->SetRunning(false);
    }
}

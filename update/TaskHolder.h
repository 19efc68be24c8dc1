#pragma once

#include <functional>
#include <memory>

#include "common/runtime/RunnableBase.h"
#include "common/runtime/ThreadBase.h"

// The owner of one piece of background work (the update check, the
// installation), which runs at most once per process.
struct TaskHolder {
    using MakeRunnable = std::function<RunnableBase*(TaskHolder&)>;

    explicit TaskHolder(MakeRunnable make) : makeRunnable(std::move(make)) {}

    MakeRunnable makeRunnable;
    std::unique_ptr<ThreadBase> thread;
    int started = 0;
};

// Starts the holder's work unless it was started already; 0.
int StartTask(TaskHolder& holder);

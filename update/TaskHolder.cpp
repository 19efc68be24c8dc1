#include "update/TaskHolder.h"

int StartTask(TaskHolder& holder) {
    if (holder.thread && holder.started == 1) {
        return 0;
    }
    holder.thread.reset();
    holder.started = 1;
    holder.thread = std::make_unique<ThreadBase>(holder.makeRunnable(holder));
    holder.thread->Start();
    return 0;
}

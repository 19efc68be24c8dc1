#include "transfer/trbMgrInterface.h"

#include <set>

#include "transfer/trabex.h"
#include "transfer/trbManager.h"

namespace trabex {

int trbMgrInterface::addTask(std::unique_ptr<trbTaskInterface> task, bool autoStart) {
    trbTaskInterface& added = *task;
    tasks_[added.id()] = std::move(task);
    owner_.registerTask(added.id(), added.kind(), added.url(), added.params(),
                        added.toStatusJson(TRB_STAT_STOPPED, 0, std::nullopt));
    if (autoStart) {
        added.request = 1;
        pending_.push_back(&added);
    }
    return 0;
}

int trbMgrInterface::queueRequest(uint32_t id, int request) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = tasks_.find(id);
    if (found == tasks_.end()) {
        return -1;
    }
    found->second->request = request;
    pending_.push_back(found->second.get());
    return 0;
}

int trbMgrInterface::startTask(uint32_t id) { return queueRequest(id, 1); }

int trbMgrInterface::stopTask(uint32_t id) { return queueRequest(id, 2); }

int trbMgrInterface::deleteTask(uint32_t id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = tasks_.find(id);
    if (found == tasks_.end()) {
        return -1;
    }
    trbTaskInterface* task = found->second.get();
    pending_.remove(task);
    task->request = 3;
    deleted_.push_back(std::move(found->second));
    tasks_.erase(found);
    return 0;
}

void trbMgrInterface::tick() {
    std::lock_guard<std::mutex> guard(lock_);
    std::set<trbTaskInterface*> served;
    for (trbTaskInterface* task : pending_) {
        bool keep = false;
        if (task->request == 1) {
            int state = task->state();
            if (state == TRB_STAT_STOPPED || state == TRB_STAT_FAILED || state == TRB_STAT_WAITING) {
                if (owner_.runningTotal() >= trbManager::kRunningLimit) {
                    task->setState(TRB_STAT_WAITING);
                    if (state != TRB_STAT_WAITING) {
                        owner_.updateStatus(task->id(), TRB_STAT_WAITING,
                                            task->toStatusJson(TRB_STAT_WAITING, 0, std::nullopt));
                    }
                    keep = true;
                } else {
                    task->start();
                    ++running_;
                }
            } else if (state == TRB_STAT_STOPPING) {
                keep = true;  // served once its worker has ended
            }
        } else if (task->request == 2) {
            if (task->stop() == 1) {
                --running_;
                owner_.updateStatus(task->id(), TRB_STAT_STOPPING,
                                    task->toStatusJson(TRB_STAT_STOPPING, 0, std::nullopt));
            }
        }
        if (!keep) {
            task->request = 0;
            served.insert(task);
        }
    }
    pending_.remove_if([&served](trbTaskInterface* task) { return served.count(task) != 0; });

    for (auto it = deleted_.begin(); it != deleted_.end();) {
        if ((*it)->remove() == 1) {
            --running_;
        }
        if ((*it)->state() == trbTaskInterface::kStatDeleted) {
            it = deleted_.erase(it);
        } else {
            ++it;
        }
    }
}

int trbMgrInterface::reportStatus(uint32_t id, int state, double speed, const std::optional<std::string>& message) {
    trbTaskInterface* task = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = tasks_.find(id);
        if (found == tasks_.end()) {
            return -1;
        }
        task = found->second.get();
    }
    // A progress report keeps the state the task is in (6 while stopping).
    if (state == TRB_STAT_RUNNING) {
        state = task->state();
    }
    owner_.updateStatus(id, state, task->toStatusJson(state, speed, message));
    std::lock_guard<std::mutex> guard(lock_);
    if ((state == TRB_STAT_STOPPED || state == TRB_STAT_COMPLETED || state == TRB_STAT_FAILED) &&
        task->state() == TRB_STAT_RUNNING) {
        --running_;
    }
    task->setState(state);
    return 0;
}

void trbMgrInterface::keepIfStopping(std::unique_ptr<trbTaskInterface> task, TaskList& leftovers) {
    if (task->state() == TRB_STAT_STOPPING) {
        leftovers.push_back(std::move(task));
    }
}

void trbMgrInterface::shutdown(TaskList& leftovers) {
    std::lock_guard<std::mutex> guard(lock_);
    running_ = 0;
    pending_.clear();
    for (auto& [id, task] : tasks_) {
        retire(*task);
        keepIfStopping(std::move(task), leftovers);
    }
    tasks_.clear();
    for (auto& task : deleted_) {
        task->remove();
        keepIfStopping(std::move(task), leftovers);
    }
    deleted_.clear();
}

}  // namespace trabex

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "transfer/trbThreadHolder.h"

namespace trabex {

class trbMgrInterface;

// One download or upload: identity, byte and time counters, state and the
// pending request; it starts and stops the worker thread and turns the
// worker's reports into speed, time, state and the status text.
class trbTaskInterface {
public:
    static constexpr int kStatDeleted = 7;

    trbTaskInterface(uint32_t id, int kind, std::string url, std::string localPath, std::string params,
                     trbMgrInterface* owner);
    // Joins the worker, if any.
    virtual ~trbTaskInterface();
    trbTaskInterface(const trbTaskInterface&) = delete;
    trbTaskInterface& operator=(const trbTaskInterface&) = delete;

    // Starts a worker when the state is 2, 4 or 5; returns 0.
    int start();
    // Returns 1 when a running task was told to stop, else 0.
    int stop();
    // Detaches the task and cleans up after it; returns 1 when a running
    // task was told to stop, else 0.
    virtual int remove() = 0;

    // From the worker thread: accounts the report and hands it to the owner;
    // a detached task only takes the state. Returns the owner's result, or -1.
    int report(int state, int64_t elapsedUs, std::optional<std::string> message);
    // The counting half of report(): updates checkpoint, time and cur_len for
    // the report and returns the speed in KB/s; fills in the message of a
    // failure that has none.
    double account(int state, int64_t elapsedUs, std::optional<std::string>& message);
    // Joins and frees the worker.
    void releaseWorker();
    std::string toStatusJson(int state, double speed, const std::optional<std::string>& message) const;

    void setCurLen(int64_t value, bool checkpoint);
    void addCurLen(int64_t bytes);
    void setLen(int64_t value);
    void resetCounters();
    // Fewer than 250 bytes since the last checkpoint.
    bool isStalled() const;
    int64_t curLen() const;
    int64_t len() const;

    uint32_t id() const { return id_; }
    int kind() const { return kind_; }
    const std::string& url() const { return url_; }
    const std::string& localPath() const { return localPath_; }
    const std::string& params() const { return params_; }

    int state() const { return state_.load(); }
    void setState(int state) { state_.store(state); }
    // Guarded by the owning manager's lock.
    int request = 0;
    // The task no longer reports to its manager (it is being removed).
    void detachOwner() { owner_.store(nullptr); }

protected:
    virtual std::unique_ptr<trbRunnable> makeRunnable() = 0;
    // Stops the worker of a running task (state 6); false when not running.
    bool stopRunning();

private:
    const uint32_t id_;
    const int kind_;
    const std::string url_;
    const std::string localPath_;
    const std::string params_;
    std::unique_ptr<trbThreadHolder> worker_;

    mutable std::mutex lock_;  // guards the four counters below
    int64_t len_ = 0;
    int64_t curLen_ = 0;
    int64_t checkpoint_ = 0;
    int64_t transferMs_ = 0;

    std::atomic<trbMgrInterface*> owner_;
    std::atomic<int> state_;
};

}  // namespace trabex

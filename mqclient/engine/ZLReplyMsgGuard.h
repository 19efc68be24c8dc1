#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "common/runtime/NotifierObject.h"
#include "mqclient/zelk_requestMsg.h"
#include "platform/WorkerThreads.h"

namespace ZELK {

// Keeps the requests whose answer the client waits for and sends them again
// until the answer comes, the host gives up (onGetReplyMsgFailure returns
// -1) or kMaxResends re-sends went unanswered. A worker looks at them every
// kPassMs; a request is due once it has waited kPassMs since it was added.
class ZLReplyMsgGuard {
public:
    static constexpr int kPassMs = 2000;
    // About 10 s of re-sending; an unanswered subscription is made again
    // anyway after the next reconnect, since its topic stays remembered.
    static constexpr int kMaxResends = 5;

    static ZLReplyMsgGuard& instance();
    ~ZLReplyMsgGuard();
    ZLReplyMsgGuard(const ZLReplyMsgGuard&) = delete;
    ZLReplyMsgGuard& operator=(const ZLReplyMsgGuard&) = delete;

    // Keeps a copy of the message under its id (replacing one with that id).
    void add(const zelk_requestMsg& message);
    // The answer with this id came.
    void remove(const std::string& msgId);
    bool isEmpty() const;

    void start();
    // Wakes the worker, which ends after the pass in progress.
    void stop();
    bool isStopped() const { return _stopped.load(); }
    // Joins the worker once it has ended (or at once when there is none).
    void join();

private:
    struct ReplyMsgEntry {
        int64_t sendTime = 0;
        int resends = 0;
        zelk_requestMsg message;
    };

    ZLReplyMsgGuard() = default;

    void worker();
    void pass(const std::string& clientId);
    // Counts a re-send of the entry; false when it has had all of its own.
    bool countResend(const std::string& msgId, const std::string& clientId);

    std::map<std::string, ReplyMsgEntry> _entries;
    SemaphoreNotifier _wakeup;
    std::atomic<bool> _stop{false};
    // Guards _entries.
    mutable std::mutex _lock;
    std::atomic<bool> _stopped{false};
    platform::WorkerThreads _thread;
};

}  // namespace ZELK

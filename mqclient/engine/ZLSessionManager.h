#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "mqclient/zelk_requestMsg.h"
#include "platform/WorkerThreads.h"

namespace ZELK {

class ZLSession;

// Keeps the live sessions and the current one (the one requests are sent
// on), and runs the detection thread: it takes sessions with new bytes from
// ZLInputStreamNotifier, cuts out every complete frame and hands each parsed
// message to the dispatcher, so the host's message callbacks run on it. A
// session is dropped on the pass that finds it empty after its connection
// ended.
class ZLSessionManager {
public:
    using Dispatcher = std::function<void(ZLSession& session, zelk_requestMsg& message)>;

    static ZLSessionManager& instance();
    ~ZLSessionManager();
    ZLSessionManager(const ZLSessionManager&) = delete;
    ZLSessionManager& operator=(const ZLSessionManager&) = delete;

    // Where parsed messages go; set before open.
    void setDispatcher(Dispatcher dispatcher);
    // Starts the detection thread (the argument is unused, 0); again after a
    // stop once the thread has ended.
    int open(int unused);
    void addSession(const std::shared_ptr<ZLSession>& session);
    std::shared_ptr<ZLSession> getCurrentSession() const;
    // Queues the stop marker: the thread serves what was queued before it,
    // then ends. The thread is joined here when it is destroyed.
    void stop();
    bool isStopped() const { return _stopped.load(); }
    // Joins the detection thread once it has ended.
    void join();

private:
    ZLSessionManager() = default;

    void svc();
    void drain(const std::shared_ptr<ZLSession>& session);
    // The caller holds _lock.
    void removeSession(const std::shared_ptr<ZLSession>& session);

    // Guards _sessions and _currentSession.
    mutable std::mutex _lock;
    std::map<const ZLSession*, std::shared_ptr<ZLSession>> _sessions;
    std::shared_ptr<ZLSession> _currentSession;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _stopped{false};
    Dispatcher _dispatcher;
    platform::WorkerThreads _thread;
};

}  // namespace ZELK

#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/WorkerThreads.h"

// After the service reports a failure ("exceptionhappen"), the web-page
// client must learn the service's new port once the service has joined
// again. One waiting thread counts the reports: when the service joins,
// the notice goes out once for each report since its last join.
//
//     ServiceExceptionNotifier notifier([&] { SendExceptionAiPort(); });
//     notifier.ServiceFailed();   // on "exceptionhappen"
//     notifier.ServiceJoined();   // on the service's "joinguard": the notice goes out
class ServiceExceptionNotifier {
public:
    explicit ServiceExceptionNotifier(std::function<void()> notify);
    // Ends the thread; reports still waiting are dropped.
    ~ServiceExceptionNotifier();
    ServiceExceptionNotifier(const ServiceExceptionNotifier&) = delete;
    ServiceExceptionNotifier& operator=(const ServiceExceptionNotifier&) = delete;

    // The service failed: it counts as not joined until it joins again.
    void ServiceFailed();
    void ServiceJoined();
    bool IsServiceJoined() const;

private:
    void Run();

    std::function<void()> _notify;
    mutable std::mutex _lock;
    std::condition_variable _changed;
    bool _serviceJoined = true;       // guarded by _lock
    int _pending = 0;                 // reports not yet told; guarded by _lock
    bool _stopping = false;           // guarded by _lock
    platform::WorkerThreads _thread;  // last: it ends before what it uses goes
};

#pragma once

#include <list>
#include <mutex>
#include <string>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"

// One usage event waiting for the collector; the texts are cut (whole
// characters) to the collector's field sizes.
struct CollectorEvent {
    std::string eventId;   // at most 125 bytes
    std::string moduleId;  // at most 125 bytes
    int duration = 0;
    std::string oid;  // the user, at most 125 bytes
    std::string ext;  // at most 511 bytes, 125 from "encheck"
};

// The usage-data collector: the events of the web-page client
// ("qorvCollecter") and of the service go into a queue, which a thread of
// its own hands to the collector library "libTallyport.so" beside the
// service, at most one every 2 s; the logged-in user goes to it at once.
// The library's application id is the setting "CollectorAppId" of
// VELMARO_CONFIG; without one the collector does not start.
class UsageCollector {
public:
    static constexpr int kPassMs = 2000;

    explicit UsageCollector(int passMs = kPassMs);
    ~UsageCollector();
    UsageCollector(const UsageCollector&) = delete;
    UsageCollector& operator=(const UsageCollector&) = delete;

    void Start();
    void Stop();

    bool OnCollect(const UDPEventArgs& args);  // "qorvCollecter"
    void Add(CollectorEvent event);
    // The logged-in user (not nobody).
    void SetUser(const std::string& userId);

private:
    void CollectorThread();
    bool TakeFront(CollectorEvent& event);

    const int _passMs;
    std::mutex _mutex;
    std::list<CollectorEvent> _events;  // guarded by _mutex
    platform::WorkerThreads _thread;
};

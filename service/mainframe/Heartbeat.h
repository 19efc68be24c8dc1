#pragma once

#include <Poco/Net/SocketAddress.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "common/runtime/UDPEventArgs.h"
#include "platform/WorkerThreads.h"

class CompanionLink;
class MqConnection;
class SessionState;
class Toolbars;

// The heartbeat towards the web-page client. The dispatcher queues each
// "keeplive" (UDP receive thread); UIBeatThread, a thread of its own,
// answers them one per 100 ms pass with the state of the devices and the
// connection (the toolbar learns whether a camera is there), hands the
// client a pending start-up operation once, and
// when the client has been silent for more than 10 s and its process is
// gone, stops what it had started and starts it again.
class Heartbeat {
public:
    // Keep-alives waiting beyond this many are dropped, the oldest first: a
    // client that floods the service cannot grow the queue without end.
    static constexpr std::size_t kKeepAliveQueueLimit = 64;

    // `everyPass` runs on the heartbeat's thread at each pass (the disk
    // guard); `firstKeepAlive` once, after the answer to the client's first
    // keep-alive (the devices' state for the client).
    Heartbeat(SessionState& session, CompanionLink& companions, MqConnection& mq, Toolbars& toolbars,
              std::function<void()> everyPass = {}, std::function<void()> firstKeepAlive = {});
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

    // Starts UIBeatThread.
    void Start();
    // Ends and joins it; it does not start again.
    void Stop();

    // "keeplive": closes the start-up splash, takes the client's port and
    // process id, and queues the request for its answer.
    bool OnKeepAlive(const UDPEventArgs& args);

private:
    // A keep-alive waiting for its answer.
    struct KeepAliveEntry {
        int kind = 1;
        int id = 0;
        Poco::Net::SocketAddress sender;
    };

    void UIBeatThread();
    // Waits for the next pass: a keep-alive to answer, the moment the client
    // counts as lost, and while recording the disk guard's 100 ms; true when
    // the thread is to end. An idle service is thus not woken ten times a
    // second for nothing.
    bool WaitForNextPass(bool received, std::uint32_t lastKeepAlive);
    void AnswerKeepAlive(const KeepAliveEntry& request);
    void HandOverStartOperation();
    void OnWebClientLost();

    SessionState& _session;
    CompanionLink& _companions;
    MqConnection& _mq;
    Toolbars& _toolbars;
    const std::function<void()> _everyPass;
    const std::function<void()> _firstKeepAlive;
    std::mutex _keepAliveMutex;
    std::list<KeepAliveEntry> _keepAliveQueue;  // guarded by _keepAliveMutex
    bool _keepAliveOverflow = false;            // guarded by _keepAliveMutex
    bool _stopping = false;                     // guarded by _keepAliveMutex
    std::condition_variable _keepAliveQueued;   // a keep-alive, or the stop
    platform::WorkerThreads _thread;
};

#pragma once

#include <Poco/JSON/Object.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/Event.h"
#include "platform/WorkerThreads.h"

// The upload tool's link to the guard: it registers with the guard
// ("joinguard"), keeps registering until the guard answers, then beats
// ("aliveresponse") about once a second and learns the service's UDP port
// from the guard ("queryport"). Answers of the guard count only when they
// come from the guard port published in the registry.
//
// Threads: JoinGuard runs on the caller's; the retry thread and the one
// beat thread are owned here and joined by the destructor.
class GuardLink {
public:
    GuardLink();
    ~GuardLink();
    GuardLink(const GuardLink&) = delete;
    GuardLink& operator=(const GuardLink&) = delete;

    // Waits up to about 1 s for the guard process; when it runs, sends it
    // "joinguard" on the port of GUARDPORT, else sets the service port back
    // to its default.
    void JoinGuard();
    // Starts the thread that sends "joinguard" again every 2 s or so until
    // the guard has answered.
    void StartRetryThread();

    // The guard's answers, as the UDP channel hands them over; `senderPort`
    // is the source port of the datagram.
    void OnJoinResponse(const Poco::JSON::Object& data, int senderPort);
    void OnPortAnswer(const Poco::JSON::Object& data, int senderPort);

private:
    // The thread bodies: their loops, caught at the top.
    void RetryLoop();
    void RetryJoins();
    void BeatLoop();
    void Beat();
    void SendJoinGuard();
    // True when the datagram came from the guard port of the registry.
    bool FromGuard(const char* word, int senderPort) const;

    platform::Event _joined;             // set by every beat and by the guard's answer; never cleared
    platform::Event _stop;               // set by the destructor
    std::atomic<bool> _retrying{false};  // the retry thread is started once
    std::atomic<bool> _beating{false};   // the beat thread is started once, by the first "joinresponse"
    platform::WorkerThreads _threads;    // last: they end before what they use goes
};

// The first running process of that name ("Wardel.exe"); 0 when none.
int FindProcessIdByName(std::string name);
// Sends one UdpJsonMessage to 127.0.0.1 on the port; a network failure is
// logged at warning level and goes no further.
void SendToLocalPort(const std::string& req, int id, const Poco::JSON::Object& data, int port);

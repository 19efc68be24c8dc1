#pragma once

#include <chrono>
#include <string>

#include "platform/WorkerThreads.h"

class CourseRecord;

// Tells the local network, without a connection, that a lesson is being
// recorded here and by whom: one UDP datagram of the course object (the
// compact JSON text and "\n") every period, to the limited broadcast
// address 255.255.255.255, port 53779, unless the settings say otherwise.
// Every datagram shows the record as it is at that moment.
//
// A send that fails is tried again at the next period; failures are said
// in the log at most once a minute, and when sending works again.
class StatusBroadcastThread {
public:
    struct Destination {
        std::string address = "255.255.255.255";
        int port = 53779;
        std::chrono::milliseconds period{2000};
    };

    // Starts the thread.
    StatusBroadcastThread(const CourseRecord& record, Destination destination);
    // Stops the thread and joins it.
    ~StatusBroadcastThread();
    StatusBroadcastThread(const StatusBroadcastThread&) = delete;
    StatusBroadcastThread& operator=(const StatusBroadcastThread&) = delete;

private:
    void Run();
    // Waits until `until` or the stop; false on the stop.
    bool WaitUntil(std::chrono::steady_clock::time_point until);

    const CourseRecord& _record;
    const Destination _destination;
    platform::WorkerThreads _thread;  // last: it ends before what it uses goes
};

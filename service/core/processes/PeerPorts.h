#pragma once

#include <atomic>

// The UDP ports of the service's local peers on 127.0.0.1, learned at run
// time from the guard and the peers themselves. Every sender reads the
// value at the moment it sends and uses its low 16 bits.
extern std::atomic<int> ServicePort;     // the service's own (56789 until its server binds)
extern std::atomic<int> GuardPort;       // the guard (56800 until it answers)
extern std::atomic<int> WebClientPort;   // the web-page client (55885)
extern std::atomic<int> UploadToolPort;  // the upload tool (56500)
// Set once the web-page client's real port was learned (its keep-alive, the
// guard's answer or change notice): what only the client may read, such as
// an access token, waits for it.
extern std::atomic<bool> WebClientPortLearned;
// Set once a port answer or change notice has been taken.
extern std::atomic<bool> PeerPortsKnown;

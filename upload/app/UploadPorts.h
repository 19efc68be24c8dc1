#pragma once

#include <atomic>

#include "common/app/PortChoice.h"

// The upload tool's UDP ports, read and written whole by any thread.
// g_ownPort: this program's port, set once at start-up before the UDP
// server and the guard threads start. g_guardPort: the guard's, as last
// learned. g_servicePort: the service's, where every notice to it goes.
extern std::atomic<int> g_ownPort;
extern std::atomic<int> g_guardPort;
extern std::atomic<int> g_servicePort;

inline constexpr int kFirstOwnPort = lumo::app::kUploadFirstPort;
inline constexpr int kDefaultGuardPort = lumo::app::kGuardFirstPort;
inline constexpr int kDefaultServicePort = lumo::app::kServiceFirstPort;

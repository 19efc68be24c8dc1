#include "service/core/PeerPorts.h"

std::atomic<int> GuardPort{56800};
std::atomic<int> WebClientPort{55885};
std::atomic<int> UploadToolPort{56500};
std::atomic<bool> PeerPortsKnown{false};

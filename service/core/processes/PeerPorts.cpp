#include "service/core/processes/PeerPorts.h"

#include "common/app/PortChoice.h"

std::atomic<int> ServicePort{lumo::app::kServiceFirstPort};
std::atomic<int> GuardPort{lumo::app::kGuardFirstPort};
std::atomic<int> WebClientPort{55885};
std::atomic<int> UploadToolPort{lumo::app::kUploadFirstPort};
std::atomic<bool> PeerPortsKnown{false};
std::atomic<bool> WebClientPortLearned{false};

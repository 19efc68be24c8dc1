#include "service/core/tasks/TaskNotice.h"

#include "service/core/LocalNotice.h"
#include "service/core/processes/PeerPorts.h"

void SendTaskNotice(const std::string& req, const Poco::JSON::Object& data) {
    NotifyPeer(WebClientPort.load(), req, 60001, data);
}

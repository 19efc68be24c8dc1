#include "mqclient/zelk_msg.h"

#include "mqclient/util/ClockIds.h"

namespace ZELK {

zelk_msg::zelk_msg(const std::string& msgId, int msgType, const std::string& msgBody)
    : magic("{zelk!"), msgId(msgId), msgType(msgType), msgBody(msgBody) {}

std::string zelk_msg::createMsgId() { return createUuidText(); }

}  // namespace ZELK

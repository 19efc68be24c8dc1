#pragma once

#include <memory>
#include <string>

#include "mqclient/zelk_requestMsg.h"

namespace ZELK {

class __MsgHead__;

// Builders of the control messages the client sends to the message server.
// Each returns a finished message whose body is a serialised schema message
// headed by a __MsgHead__ (type, the caller's clientId, destination, time
// stamp, checksum "---"), with protocol "0201". A topic that cannot travel in
// a frame (over 255 bytes) is refused with std::invalid_argument.

// Head with the type as decimal text; the body it is handed to owns it.
std::unique_ptr<__MsgHead__> createMsgHead(int msgType, const std::string& clientId, const std::string& destId);
// Head with the type as four lower-case hexadecimal digits.
std::unique_ptr<__MsgHead__> createMsgHeadHex(int msgType, const std::string& clientId, const std::string& destId);

zelk_requestMsg createLoginMsg(const std::string& clientId, const std::string& userName, const std::string& password);
zelk_requestMsg createLogoutMsg(const std::string& clientId);
zelk_requestMsg createSubscribeMsg(const std::string& clientId, const std::string& topic, bool flag);
zelk_requestMsg createUnsubscribeMsg(const std::string& clientId, const std::string& topic);
zelk_requestMsg createOnlineUsersMsg(const std::string& clientId);
zelk_requestMsg createRemoveAllMsg(const std::string& clientId, const std::string& topic);
zelk_requestMsg createPersistentTopicMsg(const std::string& clientId, const std::string& topic);
zelk_requestMsg createAppExitMsg(const std::string& clientId, int exitCode);
// The answer to a received message: its id and topic are kept, the head
// carries the answered type.
zelk_requestMsg createAckMsg(const std::string& topic, const std::string& msgId, int ackedType,
                             const std::string& clientId, const std::string& destId, int result,
                             const std::string& desc);

}  // namespace ZELK

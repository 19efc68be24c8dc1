#pragma once

namespace ZELK {

// Message types of the frame header.
enum ZelkMsgType {
    kLoginMsgType = 1,
    kLogoutMsgType = 2,
    kSubscribeMsgType = 3,
    kUnsubscribeMsgType = 4,
    kOnlineUsersMsgType = 5,
    kRemoveAllMsgType = 7,
    kPersistentTopicMsgType = 8,
    kAppExitMsgType = 100,
    kAckMsgType = 1000,
    kOnlineUsersAckMsgType = 1005,
    kOnlineOfflineMsgType = 1006,
};

// Topics the library itself uses.
inline constexpr const char* kServerTopic = "T000";
inline constexpr const char* kServiceTopic = "SERVICE_PM_TOPIC";
inline constexpr const char* kHeartbeatTopic = "HeartbeatTopic";
// The server's name as a destination.
inline constexpr const char* kServerDestId = "ZLSRV";
// Protocol of a serialised schema body.
inline constexpr const char* kSchemaProtocol = "0201";

}  // namespace ZELK

#pragma once

#include <string>
#include <vector>

#include "mqclient/zelk_export.h"
#include "mqclient/zelk_requestMsg.h"

namespace ZELK {

// What the client reports to its host. The host derives from it and
// overrides what it needs; the defaults do nothing, except onAppExit, which
// ends the process. The library calls these on its own threads, never on a
// host thread:
//   event loop:       onConnect, onConnectFailure, onConnectBroken, onServerInfo
//   detection thread: onDisconnect, onDisconnectFailure, onSubscribe,
//                     onSubscribeFailure, onUnsubscribe, onUnsubscribeFailure,
//                     onRead, onGetOnlineUsers, onOtherUserOnlineOffline,
//                     onGetReplyMsg, onAppExit, onRemoveAllMsgByTopic
//   reply guard:      onGetReplyMsgFailure
// so handlers must be safe against each other and return quickly; they may
// call the client's methods. Texts are the library's for the call's length:
// copy what you keep. The callback object must outlive zelk_client::fini.
class ZELK_API zelk_callback {
public:
    zelk_callback() = default;
    zelk_callback(const zelk_callback&) = default;
    zelk_callback(zelk_callback&&) = default;
    zelk_callback& operator=(const zelk_callback&) = default;
    zelk_callback& operator=(zelk_callback&&) = default;
    virtual ~zelk_callback() = default;

    // The server accepted the login; the remembered topics have been
    // subscribed again and the state is logged in.
    virtual void onConnect(std::string& clientId);
    // The login was refused (the server's code), or the connection ended
    // before the answer (2, "网络异常"). Another attempt follows.
    virtual void onConnectFailure(std::string& clientId, int code, std::string& text);
    // A logged-in connection ended (2) other than by a logout; a reconnect
    // follows.
    virtual void onConnectBroken(std::string& clientId, int code, std::string& text);
    // The server confirmed the logout.
    virtual void onDisconnect(std::string& clientId);
    // The logout answer reported a failure.
    virtual void onDisconnectFailure();
    // The server confirmed a subscription (never told for "SERVICE_PM_TOPIC").
    virtual void onSubscribe(std::string& clientId, std::string& topic);
    // A subscription was refused, or an answer could not be read (24).
    virtual void onSubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text);
    virtual void onUnsubscribe(std::string& clientId, std::string& topic);
    virtual void onUnsubscribeFailure(std::string& clientId, std::string& topic, int code, std::string& text);
    // A message published on a subscribed topic; the result is not looked at.
    virtual int onRead(const zelk_requestMsg& message);
    // Never called by the library.
    virtual void onSendComplete();
    // The answer to getOnlineUsers.
    virtual void onGetOnlineUsers(const std::vector<std::string>& users);
    // Another client came online (state 0) or went offline (other states).
    virtual void onOtherUserOnlineOffline(std::string& user, int state, std::string& desc);
    // An answer to a request that waited for one.
    virtual void onGetReplyMsg(const zelk_requestMsg& answer);
    // A request has waited 2000 ms or more for its answer, asked on every
    // pass until it is answered, given up or re-sent too often: -1 gives it
    // up, any other value keeps it for sending again.
    virtual int onGetReplyMsgFailure(const zelk_requestMsg& request);
    // Right after onConnect: the server's dotted address and port.
    virtual void onServerInfo(std::string& serverAddr, unsigned int port);
    // An app-exit message arrived on "SERVICE_PM_TOPIC" and the configuration
    // acts on it (the library passes 0). The default ends the process with
    // exit status 0.
    virtual void onAppExit(int exitCode);
    // The answer to removeAllMsgByTopic.
    virtual void onRemoveAllMsgByTopic(std::string& topic, int code, std::string& text);
};

}  // namespace ZELK

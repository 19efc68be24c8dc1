#include "mqclient/zelk_callback.h"

#include <cstdio>
#include <cstdlib>

namespace ZELK {

void zelk_callback::onConnect(std::string&) {}
void zelk_callback::onConnectFailure(std::string&, int, std::string&) {}
void zelk_callback::onConnectBroken(std::string&, int, std::string&) {}
void zelk_callback::onDisconnect(std::string&) {}
void zelk_callback::onDisconnectFailure() {}
void zelk_callback::onSubscribe(std::string&, std::string&) {}
void zelk_callback::onSubscribeFailure(std::string&, std::string&, int, std::string&) {}
void zelk_callback::onUnsubscribe(std::string&, std::string&) {}
void zelk_callback::onUnsubscribeFailure(std::string&, std::string&, int, std::string&) {}
int zelk_callback::onRead(const zelk_requestMsg&) { return 0; }
void zelk_callback::onSendComplete() {}
void zelk_callback::onGetOnlineUsers(const std::vector<std::string>&) {}
void zelk_callback::onOtherUserOnlineOffline(std::string&, int, std::string&) {}
void zelk_callback::onGetReplyMsg(const zelk_requestMsg&) {}
int zelk_callback::onGetReplyMsgFailure(const zelk_requestMsg&) { return 0; }
void zelk_callback::onServerInfo(std::string&, unsigned int) {}

// Called on the library's detection thread: the process ends from here
// without running static destructors, which would wait for this very thread.
// Only standard output is flushed: another thread may hold standard input.
void zelk_callback::onAppExit(int) {
    std::fflush(stdout);
    std::quick_exit(0);
}

void zelk_callback::onRemoveAllMsgByTopic(std::string&, int, std::string&) {}

}  // namespace ZELK

#include "mqclient/engine/ZLReplyMsgGuard.h"

#include <cstdlib>

#include "mqclient/config/GlobalCache.h"
#include "mqclient/engine/ZLConnection.h"
#include "mqclient/engine/ZLSession.h"
#include "mqclient/engine/ZLSessionManager.h"
#include "mqclient/util/ClockIds.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_callback.h"

namespace ZELK {
namespace {

std::string clientIdForLog() { return GlobalCache::instance().getConfigModel("").getClientId(); }

}  // namespace

ZLReplyMsgGuard& ZLReplyMsgGuard::instance() {
    static ZLReplyMsgGuard guard;
    return guard;
}

ZLReplyMsgGuard::~ZLReplyMsgGuard() {
    stop();
    join();
}

void ZLReplyMsgGuard::add(const zelk_requestMsg& message) {
    std::lock_guard<std::mutex> guard(_lock);
    if (zelkLogEnabled(ZLOG_DEBUG)) {
        zelkLog(ZLOG_DEBUG, zelkFormat("(-- : %1%)将消息%2%放入回复守护队列中", clientIdForLog(), message.getMsgId()));
    }
    _entries[message.getMsgId()] = ReplyMsgEntry{getTimestampMillis(), 0, message};
}

void ZLReplyMsgGuard::remove(const std::string& msgId) {
    std::lock_guard<std::mutex> guard(_lock);
    const auto entry = _entries.find(msgId);
    if (entry == _entries.end()) {
        zelkLog(ZLOG_ERROR, zelkFormat("(-- : %1%)回复守护队列中没有找到这条消息%2%", clientIdForLog(), msgId));
        return;
    }
    if (zelkLogEnabled(ZLOG_DEBUG)) {
        zelkLog(ZLOG_DEBUG, zelkFormat("(-- : %1%)删除回复守护队列中的消息%2%", clientIdForLog(), msgId));
    }
    _entries.erase(entry);
}

bool ZLReplyMsgGuard::isEmpty() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _entries.empty();
}

void ZLReplyMsgGuard::start() {
    if (!_thread.HasThreads()) {
        _stop = false;
        _stopped = false;
        _thread.Rearm();
        _thread.Start([this] { worker(); });
    }
}

void ZLReplyMsgGuard::stop() {
    _stop = true;
    _wakeup.notify();
}

void ZLReplyMsgGuard::join() {
    if (_thread.HasThreads() && !_thread.OnOwnThread()) {
        _thread.Stop();
    }
}

bool ZLReplyMsgGuard::countResend(const std::string& msgId, const std::string& clientId) {
    std::lock_guard<std::mutex> guard(_lock);
    const auto entry = _entries.find(msgId);
    if (entry == _entries.end()) {
        // Answered while the host was being asked.
        return false;
    }
    if (entry->second.resends >= kMaxResends) {
        zelkLog(ZLOG_WARN,
                zelkFormat("(-- : %1%)消息%2%已重发%3%次仍未收到回复，不再重发", clientId, msgId, kMaxResends));
        _entries.erase(entry);
        return false;
    }
    ++entry->second.resends;
    return true;
}

void ZLReplyMsgGuard::pass(const std::string& clientId) {
    std::map<std::string, ReplyMsgEntry> entries;
    {
        std::lock_guard<std::mutex> guard(_lock);
        entries = _entries;
    }
    for (const auto& [msgId, entry] : entries) {
        if (std::llabs(getTimestampMillis() - entry.sendTime) < kPassMs) {
            continue;
        }
        zelk_callback* callback = GlobalCache::instance().getCallback();
        if (callback && callback->onGetReplyMsgFailure(entry.message) == -1) {
            remove(msgId);
            continue;
        }
        if (GlobalCache::instance().getConnectStatus() != ZELK_LOGGED_IN) {
            zelkLog(ZLOG_WARN,
                    zelkFormat("(-- : %1%)因为连接未建立，不能发送回复守护队列中的消息%2%", clientId, msgId));
            continue;
        }
        const auto session = ZLSessionManager::instance().getCurrentSession();
        const auto connection = session ? session->getConnection() : nullptr;
        if (!connection || !countResend(msgId, clientId)) {
            continue;
        }
        if (zelkLogEnabled(ZLOG_DEBUG)) {
            zelkLog(ZLOG_DEBUG, zelkFormat("(-- : %1%)发送回复守护队列中的消息%2%", clientId, msgId));
        }
        connection->sendMsg(entry.message);
    }
}

void ZLReplyMsgGuard::worker() {
    zelkLog(ZLOG_INFO, "启动回复消息处理线程");
    const std::string clientId = clientIdForLog();
    while (true) {
        _wakeup.wait(kPassMs);
        if (_stop) {
            break;
        }
        if (isEmpty()) {
            continue;
        }
        try {
            pass(clientId);
        } catch (...) {
            zelkLog(ZLOG_ERROR, "异常ZLReplyMsgGuard::worker()");
        }
    }
    zelkLog(ZLOG_INFO, "结束回复消息处理线程");
    _stopped = true;
}

}  // namespace ZELK

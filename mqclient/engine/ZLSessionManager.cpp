#include "mqclient/engine/ZLSessionManager.h"

#include "mqclient/engine/FrameDetector.h"
#include "mqclient/engine/ZLInputStreamNotifier.h"
#include "mqclient/engine/ZLSession.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"

namespace ZELK {

ZLSessionManager& ZLSessionManager::instance() {
    static ZLSessionManager manager;
    return manager;
}

ZLSessionManager::~ZLSessionManager() {
    if (_thread.HasThreads()) {
        if (!_stopping) {
            stop();
        }
        _thread.Stop();
    }
}

void ZLSessionManager::setDispatcher(Dispatcher dispatcher) { _dispatcher = std::move(dispatcher); }

int ZLSessionManager::open(int) {
    if (_thread.HasThreads()) {
        if (!_stopped) {
            return ZELK_OK;
        }
        _thread.Stop();
    }
    _stopping = false;
    _stopped = false;
    _thread.Rearm();
    _thread.Start([this] { svc(); });
    return ZELK_OK;
}

void ZLSessionManager::join() {
    if (_thread.HasThreads() && !_thread.OnOwnThread()) {
        _thread.Stop();
    }
}

void ZLSessionManager::addSession(const std::shared_ptr<ZLSession>& session) {
    std::lock_guard<std::mutex> guard(_lock);
    _sessions[session.get()] = session;
    _currentSession = session;
}

std::shared_ptr<ZLSession> ZLSessionManager::getCurrentSession() const {
    std::lock_guard<std::mutex> guard(_lock);
    return _currentSession;
}

void ZLSessionManager::stop() {
    _stopping = true;
    auto marker = std::make_shared<ZLSession>(-1, true);
    marker->setStopMarker(true);
    ZLInputStreamNotifier::instance().push(std::move(marker));
}

void ZLSessionManager::removeSession(const std::shared_ptr<ZLSession>& session) {
    if (_sessions.erase(session.get()) == 0) {
        return;
    }
    zelkLog(ZLOG_INFO, session->logPrefix() + "会话从内存中删除");
    // Queued entries still hold the session; it ends with the last of them.
    if (_currentSession == session) {
        _currentSession.reset();
    }
}

void ZLSessionManager::drain(const std::shared_ptr<ZLSession>& session) {
    while (true) {
        zelk_requestMsg message;
        const int result = detectMessage(*session, message);
        if (result == ZELK_OK) {
            try {
                if (_dispatcher) {
                    _dispatcher(*session, message);
                }
            } catch (const std::exception& error) {
                zelkLog(ZLOG_ERROR, session->logPrefix() + "处理消息发生异常：" + error.what());
            }
            continue;
        }
        // A frame that does not parse was logged and is dropped here: it is
        // not the server's to see again.
        if (result == ZELK_BAD_MESSAGE) {
            continue;
        }
        if (!session->isAlive()) {
            std::lock_guard<std::mutex> guard(_lock);
            removeSession(session);
        }
        return;
    }
}

void ZLSessionManager::svc() {
    zelkLog(ZLOG_INFO, "启动会话管理线程");
    ZLInputStreamNotifier& notifier = ZLInputStreamNotifier::instance();
    while (true) {
        std::shared_ptr<ZLSession> session;
        if (notifier.pop(session) != NotifierObject::kWaitSignalled || !session) {
            continue;
        }
        if (_stopping && session->isStopMarker()) {
            break;
        }
        drain(session);
    }
    zelkLog(ZLOG_INFO, "结束会话管理线程");
    _stopped = true;
}

}  // namespace ZELK

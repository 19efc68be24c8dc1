#include "mqclient/engine/ZLEngine.h"

#include <chrono>
#include <exception>

#include "common/log/LogModule.h"
#include "common/log/LogPrint.h"
#include "mqclient/config/GlobalCache.h"
#include "mqclient/engine/MessageDispatcher.h"
#include "mqclient/engine/ZLConnector.h"
#include "mqclient/engine/ZLInputStreamNotifier.h"
#include "mqclient/engine/ZLKeepAliveManager.h"
#include "mqclient/engine/ZLReplyMsgGuard.h"
#include "mqclient/engine/ZLSessionManager.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"

namespace ZELK {
namespace {

constexpr int kStopPolls = 50;
constexpr auto kStopPoll = std::chrono::milliseconds(100);
// The log's verbosity until the configuration gives its own.
constexpr int kStartLogLevel = ZLOG_INFO;

}  // namespace

ZLEngine& ZLEngine::instance() {
    static ZLEngine engine;
    return engine;
}

// The single instances the engine's threads use are made first, so that
// they are destroyed after the engine has stopped those threads.
ZLEngine::ZLEngine() {
    GlobalCache::instance();
    ZLInputStreamNotifier::instance();
    ZLSessionManager::instance();
    ZLReplyMsgGuard::instance();
    ZLKeepAliveManager::instance();
    ZLConnector::instance();
}

ZLEngine::~ZLEngine() {
    fini();
    if (!_loop->HasThreads()) return;
    if (!_loop->OnOwnThread()) {
        _loop->Stop();
        return;
    }
    // The process ends on the loop's own thread (exit from a connection
    // notice): the thread cannot join itself, so its owner is left to the
    // process, which ends it.
    static platform::WorkerThreads* ending = _loop.release();
    (void)ending;
}

int ZLEngine::init(const std::string& configFile, zelk_callback* callback) {
    std::lock_guard<std::mutex> lifecycle(_lifecycle);
    if (_started) {
        zelkLog(ZLOG_ERROR, "消息客户端已经启动，无需再启动");
        return ZELK_OK;
    }
    log_set_module(kZelkLogModule);
    log_init_module(kStartLogLevel);
    GlobalCache& cache = GlobalCache::instance();
    cache.setCallback(callback);
    const int loaded = cache.init(configFile);
    if (loaded != ZELK_OK) {
        zelkLog(ZLOG_ERROR, errorText(loaded));
        log_flush_close();
        return loaded;
    }
    const ConfigModel model = cache.getConfigModel(configFile);
    log_flush_close();
    log_init_module(model.getLogPrint());
    zelkSetLogLevel(model.getLogPrint());
    log_set_flag(model.getLogReport());
    zelkLog(ZLOG_INFO, zelkFormat("启动SDK客户端（%1% : %2%）", model.getSdkName(), model.getSdkVersion()));

    ZLConnector::instance().start();
    ZLReplyMsgGuard::instance().start();
    ZLSessionManager& sessions = ZLSessionManager::instance();
    sessions.setDispatcher(dispatchMessage);
    sessions.open(0);
    zelkLog(ZLOG_INFO, "启动消息循环线程");
    // The loop a connection notice stopped ends before the context runs
    // again: restarted first, that loop would run on and never end.
    if (_loop->HasThreads()) _loop->Stop();
    _loop->Rearm();
    _io.restart();
    _work =
        std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(_io.get_executor());
    _loop->Start([this] { messageLoop(); });
    _started = true;
    return ZELK_OK;
}

void ZLEngine::fini() {
    std::lock_guard<std::mutex> lifecycle(_lifecycle);
    if (!_started) {
        return;
    }
    ZLReplyMsgGuard& guard = ZLReplyMsgGuard::instance();
    ZLSessionManager& sessions = ZLSessionManager::instance();
    guard.stop();
    sessions.stop();
    // A host callback in progress may hold either thread: wait for it at
    // most kStopPolls * kStopPoll, then go on without it.
    for (int poll = 0; poll < kStopPolls && !(guard.isStopped() && sessions.isStopped()); ++poll) {
        std::this_thread::sleep_for(kStopPoll);
    }
    if (guard.isStopped()) {
        guard.join();
    }
    if (sessions.isStopped()) {
        sessions.join();
    }
    ZLConnector::instance().stop();
    stopLoop();
    _started = false;
}

void ZLEngine::stopLoop() {
    _work.reset();
    _io.stop();
    // fini from a connection notice: the loop ends when it returns, and is
    // joined by the next init or by the engine's end.
    if (_loop->HasThreads() && !_loop->OnOwnThread()) {
        _loop->Stop();
    }
}

void ZLEngine::messageLoop() {
    _loopThreadId = std::this_thread::get_id();
    while (true) {
        try {
            _io.run();
            break;
        } catch (const std::exception& error) {
            zelkLog(ZLOG_ERROR, zelkFormat("消息循环处理异常：%1%", error.what()));
        }
    }
    zelkLog(ZLOG_INFO, "结束消息循环线程");
    _loopThreadId = std::thread::id();
}

int ZLEngine::connect() {
    ConfigModel model = GlobalCache::instance().getConfigModel("");
    // No published port (-1) is dialled as 65535, which fails, and the
    // reconnect worker takes over.
    const uint16_t port = static_cast<uint16_t>(model.getServerListenPort());
    zelkLog(ZLOG_INFO, zelkFormat("开始连接消息服务器（%1% : %2%）", model.getServerAddr(), port));
    // Cleared before the attempt, whose end may come at once.
    GlobalCache::instance().setClosing(false);
    return ZLConnector::instance().connectServer(model.getServerAddr(), port);
}

int ZLEngine::login(const std::string& serverAddr, int port, const std::string& userName, const std::string& password,
                    const std::string& clientId) {
    ConfigModel model = GlobalCache::instance().getConfigModel("");
    model.setServerAddr(serverAddr);
    model.setServerPort(static_cast<uint16_t>(port));
    model.setLoginName(userName);
    model.setLoginPassword(password);
    model.setClientId(clientId);
    GlobalCache::instance().setConfigModel(model);
    return connect();
}

}  // namespace ZELK

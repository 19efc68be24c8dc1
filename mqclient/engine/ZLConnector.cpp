#include "mqclient/engine/ZLConnector.h"

#include <algorithm>

#include "mqclient/config/GlobalCache.h"
#include "mqclient/engine/ZLConnection.h"
#include "mqclient/engine/ZLEngine.h"
#include "mqclient/util/Processes.h"
#include "mqclient/util/ZelkLog.h"
#include "mqclient/zelk_errors.h"
#include "platform/ProgramName.h"

namespace ZELK {
namespace {

constexpr const char* kServerProgram = "qorv.wyn.mq.exe";

}  // namespace

ZLConnector& ZLConnector::instance() {
    static ZLConnector connector;
    return connector;
}

ZLConnector::~ZLConnector() { stop(); }

int ZLConnector::start() {
    std::lock_guard<std::mutex> guard(_lock);
    if (!_worker.HasThreads()) {
        _stopping = false;
        _worker.Rearm();
        _worker.Start([this] { worker(); });
    }
    return ZELK_OK;
}

void ZLConnector::stop() {
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stopping = true;
        _pending.reset();
    }
    _wake.notify_all();
    if (_worker.HasThreads() && !_worker.OnOwnThread()) {
        _worker.Stop();
    }
}

int ZLConnector::connectServer(const std::string& address, int port) {
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _connectAddr = address;
        _connectPort = port;
        count = ++_connectCount;
    }
    zelkLog(ZLOG_INFO, zelkFormat("第%1%次开始连接消息服务器【%2% ：%3%】", count, address, port));
    using boost::asio::ip::tcp;
    boost::asio::io_context& io = ZLEngine::instance().ioContext();
    boost::system::error_code error;
    // A dotted address, or a host name resolved here.
    tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve(tcp::v4(), address, std::to_string(static_cast<uint16_t>(port)), error);
    auto connection = std::make_shared<ZLConnection>(io);
    if (!error && endpoints.empty()) {
        error = boost::asio::error::host_not_found;
    }
    if (!error) {
        connection->socket().open(tcp::v4(), error);
    }
    if (error) {
        zelkLog(ZLOG_ERROR,
                zelkFormat("连接消息服务器（%1% : %2%）失败，失败原因：%3%", address, port, error.message()));
        request(Attempt::AfterFailedConnect);
        return ZELK_CONNECT_FAILED;
    }
    connection->socket().async_connect(
        endpoints.begin()->endpoint(),
        [this, connection](const boost::system::error_code& result) { handleConnect(connection, result); });
    return ZELK_OK;
}

void ZLConnector::handleConnect(const std::shared_ptr<ZLConnection>& connection,
                                const boost::system::error_code& error) {
    if (!error) {
        connection->open();
        zelkLog(ZLOG_INFO, "连接消息服务器成功");
        return;
    }
    zelkLog(ZLOG_ERROR, zelkFormat("连接消息服务器失败，错误号：%1%", error.value()));
    request(Attempt::AfterFailedConnect);
}

void ZLConnector::reconnect() { request(Attempt::SameAddress); }

void ZLConnector::loginSucceeded() {
    std::lock_guard<std::mutex> guard(_lock);
    _failures = 0;
}

void ZLConnector::request(Attempt attempt) {
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_stopping) {
            return;
        }
        // A failed connect asks for the fuller path: wait for the server and
        // look its port up again.
        if (!_pending || attempt == Attempt::AfterFailedConnect) {
            _pending = attempt;
        }
    }
    _wake.notify_all();
}

int ZLConnector::nextDelayMs() {
    const int failures = _failures++;
    if (failures == 0) {
        return 0;
    }
    return std::min(kMaxDelayMs, kFirstDelayMs << std::min(failures - 1, 5));
}

bool ZLConnector::sleepFor(int ms) {
    std::unique_lock<std::mutex> guard(_lock);
    return !_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return _stopping; });
}

bool ZLConnector::isServerRunning(const std::string& serverName, const std::string& serverParam) {
    if (isProcessRunning(serverName, serverParam, kServerProgram)) {
        return true;
    }
    const int pid = GlobalCache::instance().getConfigModel("").getServerProcessId();
    if (pid == -1) {
        return false;
    }
    // Program names here carry no ".exe".
    return getProcessName(pid) == platform::WithoutExe(serverName);
}

void ZLConnector::worker() {
    zelkLog(ZLOG_INFO, "启动连接重连线程");
    const ConfigModel model = GlobalCache::instance().getConfigModel("");
    const std::string serverName = model.getServerName();
    const std::string serverParam = model.getServerParam();
    while (true) {
        Attempt attempt;
        int delayMs = 0;
        {
            std::unique_lock<std::mutex> guard(_lock);
            _wake.wait(guard, [this] { return _stopping || _pending.has_value(); });
            if (_stopping) {
                break;
            }
            attempt = *_pending;
            _pending.reset();
            delayMs = nextDelayMs();
        }
        try {
            if (!sleepFor(delayMs)) {
                break;
            }
            // A logout since the request: that connection is not to come back.
            if (GlobalCache::instance().isClosing()) {
                continue;
            }
            if (attempt == Attempt::SameAddress) {
                std::string address;
                int port = 0;
                {
                    std::lock_guard<std::mutex> guard(_lock);
                    address = _connectAddr;
                    port = _connectPort;
                }
                connectServer(address, port);
                continue;
            }
            bool stopped = false;
            while (!isServerRunning(serverName, serverParam)) {
                if (!sleepFor(kServerPollMs)) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) {
                break;
            }
            zelkLog(ZLOG_INFO, "mqserver存在，开始连接...");
            ZLEngine::instance().connect();
        } catch (...) {
            zelkLog(ZLOG_ERROR, "异常ZLConnector::worker()");
        }
    }
    zelkLog(ZLOG_INFO, "结束连接重连线程");
}

}  // namespace ZELK

#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mqclient/engine/Asio.h"
#include "platform/WorkerThreads.h"

namespace ZELK {

class zelk_callback;

// The process-wide engine behind the client: starts and stops the library's
// threads and owns the event loop on which every socket completion, and so
// every connection notice to the host, runs.
class ZLEngine {
public:
    static ZLEngine& instance();
    ~ZLEngine();
    ZLEngine(const ZLEngine&) = delete;
    ZLEngine& operator=(const ZLEngine&) = delete;

    // Logging, configuration, the reconnect worker, the reply guard, the
    // detection thread and the event loop, in this order: 0, or 9 / 10 for
    // the configuration. A second call while started only logs.
    int init(const std::string& configFile, zelk_callback* callback);
    // Stops the reply guard and the detection thread (waiting at most 5 s for
    // them), the reconnect worker and the event loop. Connections are left as
    // they are: the host logs out first when the server is to know.
    void fini();

    // Connects with the configured address and the port the server publishes:
    // 0 when the connect was started, else 19 (and a later attempt is
    // scheduled all the same).
    int connect();
    // Replaces address, port, user, password and client id of the
    // configuration, then connects as connect() does.
    int login(const std::string& serverAddr, int port, const std::string& userName, const std::string& password,
              const std::string& clientId);

    boost::asio::io_context& ioContext() { return _io; }
    // Whether the calling thread is the event loop's.
    bool inLoopThread() const { return _loopThreadId.load() == std::this_thread::get_id(); }

private:
    ZLEngine();

    void messageLoop();
    void stopLoop();

    boost::asio::io_context _io;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> _work;
    // Held by pointer: an end on the loop's own thread leaves it to the process.
    std::unique_ptr<platform::WorkerThreads> _loop = std::make_unique<platform::WorkerThreads>();
    std::atomic<std::thread::id> _loopThreadId;
    // Serialises init and fini.
    std::mutex _lifecycle;
    bool _started = false;
};

}  // namespace ZELK

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mqclient/engine/Asio.h"
#include "platform/WorkerThreads.h"

namespace ZELK {

class ZLConnection;

// Starts connects to the message server and owns every later attempt. Each
// connect attempt ends in exactly one request for the next one (its connect
// failed, or the connection it made ended), and one worker thread makes the
// attempts one after another, waiting longer after each failure:
// immediately after a connection that had logged in, then kFirstDelayMs
// doubling up to kMaxDelayMs. After a failed connect the worker first waits
// for the server process and looks its port up afresh; after a connection
// that ended it dials the same address and port again.
class ZLConnector {
public:
    static constexpr int kFirstDelayMs = 250;
    static constexpr int kMaxDelayMs = 5000;
    static constexpr int kServerPollMs = 1000;

    static ZLConnector& instance();
    ~ZLConnector();
    ZLConnector(const ZLConnector&) = delete;
    ZLConnector& operator=(const ZLConnector&) = delete;

    // Starts the worker: 0.
    int start();
    // Ends the worker (at once, also from a wait) and joins it.
    void stop();

    // Starts one connect: 0, or 19 when it cannot be started (the next
    // attempt is then scheduled as after a failed connect).
    int connectServer(const std::string& address, int port);
    // A connection ended: the next attempt dials the same address and port.
    void reconnect();
    // A login was accepted: the next attempt after it starts at once.
    void loginSucceeded();

    // Whether the message server runs: by its name with its parameter in the
    // command line, by the name "qorv.wyn.mq.exe", or by its published
    // process id.
    static bool isServerRunning(const std::string& serverName, const std::string& serverParam);

private:
    enum class Attempt { SameAddress, AfterFailedConnect };

    ZLConnector() = default;

    void handleConnect(const std::shared_ptr<ZLConnection>& connection, const boost::system::error_code& error);
    void request(Attempt attempt);
    void worker();
    // Waits up to ms unless stopped; false when stopped.
    bool sleepFor(int ms);
    int nextDelayMs();

    // Guards everything below.
    std::mutex _lock;
    std::condition_variable _wake;
    std::string _connectAddr;
    int _connectPort = 0;
    int _connectCount = 0;
    std::optional<Attempt> _pending;
    int _failures = 0;
    bool _stopping = false;
    platform::WorkerThreads _worker;
};

}  // namespace ZELK

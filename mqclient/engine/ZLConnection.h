#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mqclient/engine/Asio.h"
#include "mqclient/zelk_requestMsg.h"

namespace ZELK {

class ZLSession;

// One TCP connection to the message server. Made for every connect attempt;
// once the connect completes, open() sends the login and the first frame that
// comes back is taken as its answer. After an accepted login the connection
// makes its session known to the session manager, subscribes the remembered
// topics again and tells the host; later reads go to the session's input for
// the detection thread. When the connection ends, for whatever reason, it
// ends once: one notice to the host and one reconnect request.
//
// Everything but sendMsg, sendData, closeSocket and sendLogoutMsg runs on the
// engine's event loop. Outgoing frames go through one queue per connection
// and leave in the order they were queued; a write is completed however many
// pieces the socket takes it in.
class ZLConnection : public std::enable_shared_from_this<ZLConnection> {
public:
    static constexpr int kReadBufferSize = 163840;
    static constexpr int kLoginCheckMs = 3000;
    // How long a sender off the event loop waits for its write to complete.
    static constexpr int kWriteWaitMs = 5000;

    explicit ZLConnection(boost::asio::io_context& io);
    ~ZLConnection();
    ZLConnection(const ZLConnection&) = delete;
    ZLConnection& operator=(const ZLConnection&) = delete;

    boost::asio::ip::tcp::socket& socket() { return _socket; }

    // The connect completed: socket options, first read, login, login check.
    void open();

    // Sends a message as its frame: 0, 2 (the connection has ended) or 3 (the
    // write failed), and 13 for a message that no frame can carry.
    int sendMsg(const zelk_requestMsg& message);
    // Queues a frame. Off the event loop the caller waits until the frame has
    // been written (0) or the write failed (2 or 3; 3 also when it has not
    // completed within kWriteWaitMs). On the event loop, which must not wait
    // for itself, 0 means queued on an open connection.
    int sendData(const std::string& frame);
    int sendLogoutMsg();
    // Ends the connection from any thread: the socket is closed on the event
    // loop, and the read it had outstanding ends the connection.
    void closeSocket();

private:
    enum class EndReason { Broken, LoginRefused, LoginTimeout };
    struct PendingWrite {
        std::string frame;
        std::shared_ptr<std::promise<int>> done;
    };

    std::string prefix() const;
    void logConnected();
    int setNoDelay(int value);
    void postRead();
    void handleRead(const boost::system::error_code& error, std::size_t count);
    void readLoginAnswer();
    void loginAccepted();
    void refuseLogin(int code);
    void deliver(const char* bytes, std::size_t count);
    void retryHeld();
    void sendLoginMsg();
    void startLoginCheck();
    void loginCheckExpired(const boost::system::error_code& error);
    void resubscribe(const std::string& topic, bool flag);
    int subscribeServiceTopic();
    void end(EndReason reason, int code);
    void closeOnLoop();

    void startWrite();
    void handleWrite(const boost::system::error_code& error);
    void failWrites(int code);

    boost::asio::io_context& _io;
    boost::asio::ip::tcp::socket _socket;
    boost::asio::steady_timer _loginTimer;
    boost::asio::steady_timer _retryTimer;
    int _handle = -1;
    std::string _clientId;
    std::array<char, kReadBufferSize> _readBuffer;
    // Read bytes that the session's input could not take yet.
    std::string _held;
    std::shared_ptr<ZLSession> _session;
    bool _loginPending = true;
    bool _sessionAdded = false;
    std::atomic<bool> _ended{false};

    // Guards _queue and _writeKicked; the writes themselves run on the loop.
    std::mutex _writeLock;
    std::deque<PendingWrite> _queue;
    bool _writeKicked = false;
    bool _writing = false;
    std::vector<PendingWrite> _inFlight;
};

}  // namespace ZELK

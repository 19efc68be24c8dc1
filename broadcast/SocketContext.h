#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broadcast/Asio.h"
#include "broadcast/RequestLines.h"

class ClassroomRequests;

// One classroom client's connection. Everything it does runs on the strand
// of its socket: receiving request lines, queueing their replies and the
// notices, and sending the queue in order, what has queued up in one write. Its
// next receive waits until the replies to the last one are sent. It closes
// on any failure (a handler's exception too), on a request line past the
// receive buffer's size, on a queue of replies and notices past its bound,
// when nothing came from it nor went to it for the time-out and when a
// request line stays unfinished for the time-out; then it tells its owner
// (`remove`).
class SocketContext : public std::enable_shared_from_this<SocketContext> {
public:
    using Remove = std::function<void(const std::shared_ptr<SocketContext>&)>;
    using Clock = std::chrono::steady_clock;

    SocketContext(boost::asio::ip::tcp::socket socket, const ClassroomRequests& requests,
                  std::chrono::milliseconds timeout, Remove remove);
    SocketContext(const SocketContext&) = delete;
    SocketContext& operator=(const SocketContext&) = delete;

    // Starts receiving; any thread.
    void Start();
    // Queues a notice; any thread.
    void Notice(std::shared_ptr<const std::string> text);

    // Says in the log that the text goes to this client.
    void LogSend(const std::string& text) const;

private:
    // A reply is the connection's own text; a notice is shared by all.
    struct Outgoing {
        std::shared_ptr<const std::string> notice;
        std::string reply;
        const std::string& text() const { return notice ? *notice : reply; }
    };

    // Runs a handler's work; a failure closes the connection, never the worker.
    template <typename Work>
    void Guarded(Work&& work);
    void Receive();
    void OnReceived(const boost::system::error_code& error, std::size_t size);
    void Watch(Clock::time_point deadline);
    void OnWatch();
    // False when the text would take the queue past its bound: the client is then closed.
    bool Fits(std::size_t size);
    void Queue(Outgoing outgoing);
    void SendNext();
    void OnSent(const boost::system::error_code& error);
    void Close();

    boost::asio::ip::tcp::socket _socket;
    boost::asio::steady_timer _watch;
    const ClassroomRequests& _requests;
    const std::chrono::milliseconds _timeout;
    const Remove _remove;
    std::string _peer;
    std::unique_ptr<char[]> _buffer;
    RequestLines _lines;
    std::vector<std::string_view> _received;  // the lines of one receive, kept for their room
    std::vector<std::string> _replies;        // the replies of one line, likewise
    std::deque<Outgoing> _queue;
    std::vector<boost::asio::const_buffer> _sendBuffers;
    std::size_t _queuedBytes = 0;
    std::size_t _repliesUnsent = 0;
    std::size_t _sending = 0;  // texts of the write under way
    Clock::time_point _lastActive;
    Clock::time_point _lineBegun;  // when the unfinished request line began
    bool _receiveAfterReplies = false;
    bool _closed = false;
};

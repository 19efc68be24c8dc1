#pragma once

#include <Poco/BasicEvent.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/SocketAddress.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "common/runtime/ActionTable.h"
#include "common/runtime/RunnableBase.h"
#include "common/runtime/UDPEventArgs.h"
#include "platform/UniqueFd.h"
#include "platform/Waker.h"

// The receive loop of a program's local UDP channel on 127.0.0.1. Each
// datagram (at most 51199 bytes) whose sending socket this user still holds
// is parsed as {"req","id","data"} and raised on the program's event, with
// the word numbered by the program's action table. Two threads of this loop
// take turns: the one that receives a request while none is handled handles
// it itself (no wait for a thread to wake before the handling starts), while
// the other, which waits on the socket too, reads what arrives meanwhile and
// queues it to be handled after it; a datagram wakes only one of them, and
// in a busy spell a thread that is done handling while the other reads waits
// off the socket until the other starts handling. So requests are handled
// one after the other in arrival order, and a slow handler does not leave
// datagrams to the kernel's small buffer. At most kQueueLimit requests wait;
// beyond that a datagram is dropped with a log line. A repeat of the same
// datagram from the same sender within 100 microseconds of the last one
// handed to the handlers is dropped. Longer datagrams, other users' datagrams, datagrams
// that do not parse and failures of the handlers are logged (never with a
// secret or the whole datagram) and the loop goes on. A stop wakes the loop
// at once.
//
//     ThreadBase thread(new LocalUdpReceiver(port, UploadUdpActionNames, g_uploadUdpEvent));
//     thread.Start();
//     ...                 // the thread's destructor stops and joins it
class LocalUdpReceiver : public RunnableBase {
public:
    static constexpr int kMaxDatagram = 51199;
    static constexpr std::size_t kQueueLimit = 4096;

    LocalUdpReceiver(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event);

    // Binds 127.0.0.1 on the port (0: one the system picks, which GetPort
    // then gives) unless bound already. Throws the socket library's
    // Poco::Exception when the port cannot be bound.
    void Bind();

    // Binds first when Bind was not called (a failure is logged and ends the
    // loop), then receives until stopped.
    void run() override;

    int GetPort() const { return _port; }
    // The address the socket is bound to ("127.0.0.1:port"), once bound.
    std::string BoundAddress() const { return _socket.address().toString(); }

    // Sends one datagram to 127.0.0.1 on `port` from the bound socket, so
    // that its source port is this loop's port; any thread may. Throws
    // Poco::Exception on a network failure.
    int SendFrom(int port, const std::string& text);

protected:
    // Wakes the loop from its wait for the next datagram.
    void Wake() override;

private:
    using Clock = std::chrono::steady_clock;

    struct Arrival {
        std::string text;
        Poco::Net::SocketAddress sender;
        Clock::time_point arrived;
    };

    struct Batch;  // one thread's receive buffers

    // One of the two threads: receives, and handles while it is the one
    // handling; until stopped.
    void TakeTurns();
    // TakeTurns; when it throws, the other thread is let go before the rethrow.
    void TakeTurnsOrEnd();
    // This thread's wait for a datagram or the stop.
    platform::UniqueFd WatchSocketAndWake();
    // Receives until a request waits and none is handled (true: this
    // thread is to handle) or until stopped (false).
    bool Receive(Batch& buffers, int readiness);
    void Queue(Arrival arrival);
    UDPEventArgs ParseRequest(const std::string& text, const Poco::Net::SocketAddress& sender);
    void Handle(const std::string& text, const Poco::Net::SocketAddress& sender, Clock::time_point arrived);

    int _port;
    ActionTable _actions;
    Poco::BasicEvent<UDPEventArgs>& _event;
    Poco::Net::DatagramSocket _socket;
    bool _bound = false;
    platform::Waker _wake;
    Poco::JSON::Parser _parser;  // the handling thread's, reset for each datagram

    std::mutex _readLock;               // held from a read of the socket until what it took is queued
    std::atomic<bool> _reading{false};  // a thread holds _readLock
    std::mutex _queueLock;
    std::condition_variable _unpark;  // a thread starts handling, or the loop stops
    std::deque<Arrival> _queue;       // guarded by _queueLock
    bool _receiving = false;          // guarded by _queueLock
    bool _handling = false;           // guarded by _queueLock: a thread handles
    bool _parked = false;             // guarded by _queueLock: a thread waits off the socket
    bool _overflowing = false;        // guarded by _queueLock: the drop was logged

    // The handling thread's: the repeat filter (the last datagram handed to
    // the handlers, its sender and when).
    bool _first = true;
    Poco::Net::SocketAddress _lastSender;
    std::string _lastText;
    Clock::time_point _lastDelivered;
};

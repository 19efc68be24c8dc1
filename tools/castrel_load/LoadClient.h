#pragma once

#include <atomic>
#include <boost/asio/streambuf.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "broadcast/Asio.h"

namespace castrel_load {

using Clock = std::chrono::steady_clock;

// When each notice of the fan-out left (its caption index is its place),
// as nanoseconds of the steady clock; the notices before `firstMeasured`
// only fill the sockets.
struct NoticeClock {
    NoticeClock(std::size_t count, std::size_t first) : sent(count), firstMeasured(first) {}
    std::vector<std::atomic<std::int64_t>> sent;
    std::size_t firstMeasured;
};

// One classroom client of the load: a TCP connection to the server that
// either asks (request after request, each after the replies of the last)
// or only listens to the notices, and keeps its latencies in milliseconds.
class LoadClient : public std::enable_shared_from_this<LoadClient> {
public:
    // `receiveBuffer` (bytes; 0: the system's) bounds what the client's
    // socket holds for it.
    LoadClient(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& server, int receiveBuffer = 0);

    // Asks "join" until `stop` is set or it had `count` answers, each after
    // the last one's answer. Each answer counts one in `answered`.
    void Ask(const std::atomic<bool>& stop, std::size_t count, std::atomic<std::size_t>& answered);
    // Asks for every caption, again and again, and never reads, until
    // `stop` is set or the server ends the connection (then `cutOff`).
    void Flood(const std::atomic<bool>& stop);
    bool cutOff() const { return _flooded; }
    // Reads notices: each measured caption notice's latency against
    // `clock`, and every one in `received`.
    void Listen(const NoticeClock& clock, std::atomic<std::size_t>& received);
    // Ends what it does (its reads fail) and closes.
    void Close();

    const std::vector<double>& latencies() const { return _latencies; }

private:
    void SendRequest();
    void ReadReply();
    void SendFlood();
    void ReadNotice();

    boost::asio::ip::tcp::socket _socket;
    boost::asio::streambuf _inbox;
    const std::atomic<bool>* _stop = nullptr;
    std::size_t _count = 0;
    std::atomic<std::size_t>* _counted = nullptr;
    const NoticeClock* _clock = nullptr;
    std::atomic<bool> _flooded{false};
    Clock::time_point _asked;
    std::vector<double> _latencies;
};

}  // namespace castrel_load

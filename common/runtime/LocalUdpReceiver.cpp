#include "common/runtime/LocalUdpReceiver.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"
#include "common/runtime/LocalSenderTrust.h"
#include "platform/WorkerThreads.h"

namespace {

constexpr auto kRepeatWindow = std::chrono::microseconds(100);

void LogError(const std::string& text) { Log::Error(text); }

// A batch of datagrams takes one system call; each sender's socket is looked
// up once per batch, when all of that sender's datagrams in it were queued
// already (as a lookup per datagram would find it too).
constexpr unsigned kBatch = 8;

// Why each sender of one batch is not trusted (empty: it is).
class BatchVerdicts {
public:
    const std::string& For(const Poco::Net::SocketAddress& sender) {
        for (const auto& [address, reason] : _verdicts) {
            if (address == sender) return reason;
        }
        return _verdicts.emplace_back(sender, UntrustedSenderReason(sender)).second;
    }

private:
    std::vector<std::pair<Poco::Net::SocketAddress, std::string>> _verdicts;
};

// Holds a flag up for as long as it lives.
class RaisedWhile {
public:
    explicit RaisedWhile(std::atomic<bool>& flag) : _flag(flag) { _flag = true; }
    ~RaisedWhile() { _flag = false; }
    RaisedWhile(const RaisedWhile&) = delete;
    RaisedWhile& operator=(const RaisedWhile&) = delete;

private:
    std::atomic<bool>& _flag;
};

}  // namespace

UDPEventArgs LocalUdpReceiver::ParseRequest(const std::string& text, const Poco::Net::SocketAddress& sender) {
    _parser.reset();
    const Poco::JSON::Object::Ptr request = _parser.parse(text).extract<Poco::JSON::Object::Ptr>();
    Poco::Dynamic::Var data = request->get("data");
    // A request without "data" (or with null) is no request.
    if (data.isEmpty()) throw Poco::JSON::JSONException("no \"data\"");
    return UDPEventArgs(request->get("req").convert<std::string>(), request->get("id").convert<int>(), std::move(data),
                        sender, _actions);
}

LocalUdpReceiver::LocalUdpReceiver(int port, ActionTable actions, Poco::BasicEvent<UDPEventArgs>& event)
    : _port(port), _actions(actions), _event(event), _socket(Poco::Net::SocketAddress::IPv4) {
    // Programs this one starts must not hold its port.
    ::fcntl(_socket.impl()->sockfd(), F_SETFD, FD_CLOEXEC);
}

void LocalUdpReceiver::Bind() {
    if (!_bound) {
        _socket.bind(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(_port)), false);
        _port = _socket.address().port();
        _bound = true;
    }
}

void LocalUdpReceiver::Wake() {
    _wake.signal();
    {
        std::lock_guard lock(_queueLock);
        _parked = false;
    }
    _unpark.notify_all();
}

int LocalUdpReceiver::SendFrom(int port, const std::string& text) {
    // sendto on the socket beside the loop's receive is safe.
    return _socket.sendTo(text.data(), static_cast<int>(text.size()),
                          Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
}

struct LocalUdpReceiver::Batch {
    Batch() : buffers(kBatch * (kMaxDatagram + 1)) {
        for (unsigned i = 0; i < kBatch; ++i) {
            parts[i] = {buffers.data() + i * (kMaxDatagram + 1), kMaxDatagram};
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_name = &senders[i];
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    std::vector<char> buffers;
    std::array<sockaddr_storage, kBatch> senders{};
    std::array<iovec, kBatch> parts{};
    std::array<mmsghdr, kBatch> messages{};
};

void LocalUdpReceiver::run() {
    try {
        Bind();
    } catch (const Poco::Exception& e) {
        LogError("UDP server cannot bind 127.0.0.1:" + std::to_string(_port) + ": " + e.displayText());
        return;
    }
    {
        std::lock_guard lock(_queueLock);
        _receiving = true;
    }
    platform::WorkerThreads other;  // joined as run ends
    other.Start([this] { TakeTurnsOrEnd(); });
    TakeTurnsOrEnd();
}

void LocalUdpReceiver::TakeTurnsOrEnd() {
    try {
        TakeTurns();
    } catch (...) {
        // The other thread may wait in its receive: let it end.
        {
            std::lock_guard lock(_queueLock);
            _receiving = false;
        }
        Wake();
        throw;
    }
}

void LocalUdpReceiver::TakeTurns() {
    Batch batch;
    const platform::UniqueFd readiness = WatchSocketAndWake();
    while (Receive(batch, readiness.get())) {
        std::unique_lock lock(_queueLock);
        // A stop ends the handling; what still waits is not handled.
        while (_receiving && !_queue.empty()) {
            Arrival next = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            Handle(next.text, next.sender, next.arrived);
            lock.lock();
        }
        _handling = false;
    }
    std::lock_guard lock(_queueLock);
    _receiving = false;
}

platform::UniqueFd LocalUdpReceiver::WatchSocketAndWake() {
    platform::UniqueFd readiness(::epoll_create1(EPOLL_CLOEXEC));
    if (!readiness) throw Poco::SystemException("epoll_create1", std::strerror(errno));
    // Exclusive: a datagram wakes one of the threads that wait, never both,
    // and none that is busy handling; so the thread that waits while the
    // other handles reads on, and no thread is woken to take the socket over.
    epoll_event socket{};
    socket.events = EPOLLIN | EPOLLEXCLUSIVE;
    socket.data.fd = _socket.impl()->sockfd();
    // The stop wakes both.
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = _wake.fd();
    if (::epoll_ctl(readiness.get(), EPOLL_CTL_ADD, socket.data.fd, &socket) != 0 ||
        ::epoll_ctl(readiness.get(), EPOLL_CTL_ADD, wake.data.fd, &wake) != 0) {
        throw Poco::SystemException("epoll_ctl", std::strerror(errno));
    }
    return readiness;
}

void LocalUdpReceiver::Queue(Arrival arrival) {
    std::lock_guard lock(_queueLock);
    if (_queue.size() >= kQueueLimit) {
        if (!_overflowing) {
            LogError("Dropped a datagram from " + arrival.sender.toString() + ": " + std::to_string(kQueueLimit) +
                     " requests wait already");
        }
        _overflowing = true;
        return;
    }
    _overflowing = false;
    _queue.push_back(std::move(arrival));
}

bool LocalUdpReceiver::Receive(Batch& buffers, int readiness) {
    auto& batch = buffers.messages;
    auto& senders = buffers.senders;
    auto& parts = buffers.parts;
    const int fd = _socket.impl()->sockfd();
    epoll_event ready[2];
    while (IsRunning()) {
        {
            std::lock_guard lock(_queueLock);
            if (!_receiving) return false;
            if (!_handling && !_queue.empty()) {
                _handling = true;
                // The other thread reads on while this one handles.
                if (std::exchange(_parked, false)) _unpark.notify_one();
                return true;
            }
        }
        {
            // While the other thread is reading, a busy spell: this one
            // stays off the socket (where each datagram would wake it for
            // little) until the other takes a request to handle.
            std::unique_lock lock(_queueLock);
            if (_reading && IsRunning()) {
                _parked = true;
                _unpark.wait(lock, [this] { return !_parked || !_receiving; });
                continue;
            }
        }
        const int woken = ::epoll_wait(readiness, ready, 2, -1);
        if (woken <= 0 || !IsRunning()) continue;
        if (std::none_of(ready, ready + woken, [fd](const epoll_event& e) { return e.data.fd == fd; })) continue;

        // Both threads may read at once: one reads and queues at a time, so
        // requests are queued in the order they arrived.
        std::lock_guard reading(_readLock);
        const RaisedWhile raised(_reading);
        for (auto& message : batch) {
            message.msg_hdr.msg_namelen = sizeof(sockaddr_storage);
        }
        // MSG_TRUNC: each datagram's whole length, so a longer one is seen as such.
        const int count = ::recvmmsg(fd, batch.data(), kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
        if (count < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                LogError(std::string("UDP receive failed: ") + std::strerror(errno));
            }
            continue;
        }
        BatchVerdicts verdicts;
        for (int i = 0; i < count && IsRunning(); ++i) {
            const std::size_t received = batch[i].msg_len;
            if (received == 0) continue;
            const Poco::Net::SocketAddress sender(reinterpret_cast<const sockaddr*>(&senders[i]),
                                                  batch[i].msg_hdr.msg_namelen);
            if (received > kMaxDatagram) {
                LogError("Dropped a datagram of " + std::to_string(received) + " bytes from " + sender.toString() +
                         ": longer than " + std::to_string(kMaxDatagram));
                continue;
            }
            if (const std::string& reason = verdicts.For(sender); !reason.empty()) {
                LogError(reason);
                continue;
            }
            const char* text = static_cast<const char*>(parts[i].iov_base);
            // Stamped as it is taken from the batch, as one receive at a time would.
            Queue({std::string(text, ::strnlen(text, received)), sender, Clock::now()});
        }
    }
    return false;
}

void LocalUdpReceiver::Handle(const std::string& text, const Poco::Net::SocketAddress& sender,
                              Clock::time_point arrived) {
    // A repeat is dropped before it is parsed: only a datagram that was
    // handled can be repeated.
    if (!_first && arrived - _lastDelivered < kRepeatWindow && sender == _lastSender && text == _lastText) {
        return;
    }
    try {
        UDPEventArgs args = ParseRequest(text, sender);
        // The window counts from the handing over: a repeat sent once the
        // handler has seen the first is a request of its own, however long
        // the handler then takes to return.
        _lastDelivered = Clock::now();
        _event.notify(this, args);
        _first = false;
        _lastSender = sender;
        _lastText = text;
    } catch (const Poco::Exception& e) {
        LogError("Parse Received message:" + MaskedLogText(text) + " msg" + e.displayText());
    } catch (const std::exception& e) {
        LogError("Handling of received message failed:" + MaskedLogText(text) + " msg" + e.what());
    }
}

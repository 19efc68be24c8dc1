#include "common/runtime/LocalUdpReceiver.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "common/log/LogLine.h"
#include "common/runtime/JsonFile.h"
#include "common/runtime/LocalSenderTrust.h"

namespace {

constexpr auto kRepeatWindow = std::chrono::microseconds(100);

void LogError(const std::string& text) { LogLine(LogSink::Instance(), 2).GetStream() << text << std::endl; }

UDPEventArgs ParseRequest(const std::string& text, const Poco::Net::SocketAddress& sender, ActionTable actions) {
    Poco::JSON::Parser parser;
    const Poco::JSON::Object::Ptr request = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
    // An object in "data" comes back as text written with an indent of 2.
    return UDPEventArgs(request->get("req").convert<std::string>(), request->get("id").convert<int>(),
                        request->get("data").convert<std::string>(), sender, actions);
}

}  // namespace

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

void LocalUdpReceiver::Wake() { _wake.signal(); }

int LocalUdpReceiver::SendFrom(int port, const std::string& text) {
    // sendto on the socket beside the loop's receive is safe.
    return _socket.sendTo(text.data(), static_cast<int>(text.size()),
                          Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
}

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
    std::thread handler([this] { HandleQueued(); });
    Receive();
    {
        std::lock_guard lock(_queueLock);
        _receiving = false;
    }
    _queued.notify_one();
    handler.join();
}

void LocalUdpReceiver::Queue(Arrival arrival) {
    {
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
    _queued.notify_one();
}

void LocalUdpReceiver::HandleQueued() {
    for (;;) {
        Arrival next;
        {
            std::unique_lock lock(_queueLock);
            _queued.wait(lock, [this] { return !_queue.empty() || !_receiving; });
            // A stop ends the handling; what still waits is not handled.
            if (!_receiving) return;
            next = std::move(_queue.front());
            _queue.pop_front();
        }
        Handle(next.text, next.sender, next.arrived);
    }
}

void LocalUdpReceiver::Receive() {
    std::vector<char> buffer(kMaxDatagram + 1);
    pollfd waits[2] = {{_socket.impl()->sockfd(), POLLIN, 0}, {_wake.fd(), POLLIN, 0}};
    while (IsRunning()) {
        if (::poll(waits, 2, -1) < 0 || !IsRunning()) continue;
        if ((waits[0].revents & POLLIN) == 0) continue;

        Poco::Net::SocketAddress sender;
        int received = 0;
        try {
            // MSG_TRUNC: the datagram's whole length, so a longer one is seen as such.
            received = _socket.receiveFrom(buffer.data(), kMaxDatagram, sender, MSG_TRUNC);
        } catch (const Poco::Exception& e) {
            LogError("UDP receive failed: " + e.displayText());
            continue;
        }
        const Clock::time_point arrived = Clock::now();
        if (received <= 0) continue;
        if (received > kMaxDatagram) {
            LogError("Dropped a datagram of " + std::to_string(received) + " bytes from " + sender.toString() +
                     ": longer than " + std::to_string(kMaxDatagram));
            continue;
        }
        if (const std::string reason = UntrustedSenderReason(sender); !reason.empty()) {
            LogError(reason);
            continue;
        }
        Queue({std::string(buffer.data(), ::strnlen(buffer.data(), static_cast<std::size_t>(received))), sender,
               arrived});
    }
}

void LocalUdpReceiver::Handle(const std::string& text, const Poco::Net::SocketAddress& sender,
                              Clock::time_point arrived) {
    try {
        UDPEventArgs args = ParseRequest(text, sender, _actions);
        if (!_first && arrived - _lastHandled < kRepeatWindow && sender == _lastSender && text == _lastText) {
            return;
        }
        _event.notify(this, args);
        _first = false;
        _lastSender = sender;
        _lastText = text;
    } catch (const Poco::Exception& e) {
        LogError("Parse Received message:" + MaskedLogText(text) + " msg" + e.displayText());
    } catch (const std::exception& e) {
        LogError("Handling of received message failed:" + MaskedLogText(text) + " msg" + e.what());
    }
    _lastHandled = Clock::now();
}

#pragma once

#include <Poco/BasicEvent.h>
#include <Poco/Delegate.h>
#include <Poco/Net/SocketAddress.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/runtime/UDPEventArgs.h"

namespace lumo::test {

// Subscribes to a program's UDP event for its own life and keeps every
// request raised on it, for tests of the receive loops.
class UdpEventRecorder {
public:
    struct Received {
        int command;
        std::string req;
        int id;
        std::string data;
        Poco::Net::SocketAddress sender;
    };

    explicit UdpEventRecorder(Poco::BasicEvent<UDPEventArgs>& event) : _event(event) {
        _event += Poco::delegate(this, &UdpEventRecorder::On);
    }
    ~UdpEventRecorder() { _event -= Poco::delegate(this, &UdpEventRecorder::On); }
    UdpEventRecorder(const UdpEventRecorder&) = delete;
    UdpEventRecorder& operator=(const UdpEventRecorder&) = delete;

    // Runs in the handler, on the receive thread, after the request is kept.
    std::function<void(const UDPEventArgs&)> action;

    // What was raised so far, once there are `count` requests or the time is up.
    std::vector<Received> waitFor(std::size_t count,
                                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, limit, [&] { return _received.size() >= count; });
        return _received;
    }

private:
    void On(const void*, UDPEventArgs& args) {
        {
            std::lock_guard lock(_mutex);
            _received.push_back({args.GetCommand(), args.GetReq(), args.GetId(), args.GetDataText(), args.GetSender()});
        }
        _changed.notify_all();
        if (action) action(args);
    }

    Poco::BasicEvent<UDPEventArgs>& _event;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Received> _received;
};

}  // namespace lumo::test

#pragma once

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Timespan.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/runtime/UDPSender.h"
#include "upload/engine/ServiceSender.h"

namespace sendrel::test {

// The service's end of the engine's notices: the engine's sender sends each
// notice as a datagram to a socket of the test on 127.0.0.1, from which the
// test reads them back.
class NoticeReceiver : public ServiceSender {
public:
    struct Notice {
        std::string req;
        int id = 0;
        Poco::JSON::Object::Ptr data;
        std::string text;  // the datagram as it came
    };

    NoticeReceiver() : _socket(Poco::Net::SocketAddress("127.0.0.1", 0)) {}

    void Send(const UdpJsonMessage& message) override { UDPSender(_socket.address()).Send(message.ToString()); }
    int Port() const override { return _socket.address().port(); }

    // The next notice, or nothing within the time.
    std::optional<Notice> Next(int timeoutMs) {
        _socket.setReceiveTimeout(Poco::Timespan(static_cast<long>(timeoutMs) * 1000));
        char buffer[65536];
        try {
            const int n = _socket.receiveBytes(buffer, sizeof buffer);
            Notice notice;
            notice.text.assign(buffer, static_cast<std::size_t>(n));
            Poco::JSON::Parser parser;
            const auto message = parser.parse(notice.text).extract<Poco::JSON::Object::Ptr>();
            notice.req = message->getValue<std::string>("req");
            notice.id = message->getValue<int>("id");
            notice.data = message->getObject("data");
            return notice;
        } catch (const Poco::TimeoutException&) {
            return std::nullopt;
        }
    }

    // The next notice of that word; others are skipped.
    std::optional<Notice> NextOf(const std::string& req, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                return std::nullopt;
            }
            std::optional<Notice> notice = Next(static_cast<int>(left));
            if (!notice || notice->req == req) {
                return notice;
            }
        }
    }

    // Every notice until none has come for `quietMs`.
    std::vector<Notice> Drain(int quietMs) {
        std::vector<Notice> notices;
        while (std::optional<Notice> notice = Next(quietMs)) {
            notices.push_back(std::move(*notice));
        }
        return notices;
    }

private:
    Poco::Net::DatagramSocket _socket;
};

}  // namespace sendrel::test

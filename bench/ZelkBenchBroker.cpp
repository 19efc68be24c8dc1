// The message-queue server stand-in of the message-queue benchmark, in C++:
// the frames of tests/peers/mq_server.py (login, logout, subscribe,
// unsubscribe answered with their acknowledgements, messages of types 100 to
// 999 handed to every other connection subscribed to their topic), without
// the Python peer's events, knobs and stored topics, so that a round trip
// measures the client and not the stand-in. Named "qorv.wyn.mq" as the
// client looks for the server's process; publishes its port and process id
// under the client's registry key like the Python peer, prints
// {"event":"ready","port":P,"pid":N} and serves until its standard input ends.
#include <unistd.h>

#include <algorithm>
#include <boost/asio/read.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "__zelkMessage__.pb.h"
#include "mqclient/command/MsgTypes.h"
#include "mqclient/command/msgGenerator.h"
#include "mqclient/engine/Asio.h"
#include "mqclient/engine/FrameDetector.h"
#include "mqclient/zelk_requestMsg.h"
#include "platform/Registry.h"

namespace {

using boost::asio::ip::tcp;

constexpr const char* kMagic = "{zelk!";
constexpr std::size_t kLengthHeader = 14;
constexpr int kLargestFrame = 1000000;

class Broker;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Broker& broker, tcp::socket socket) : _broker(broker), _socket(std::move(socket)) {
        _socket.set_option(tcp::no_delay(true));
    }
    void start() { read(); }
    void send(std::string frame);
    bool subscribed(const std::string& topic) const { return _topics.count(topic) != 0; }

private:
    void read();
    void cut();
    void handle(const ZELK::zelk_requestMsg& message);
    void answer(const ZELK::zelk_requestMsg& request, const std::string& topic, int kind, int result,
                const std::string& desc) {
        send(ZELK::createAckMsg(topic, request.getMsgId(), kind, "ZLSRV", _clientId, result, desc).toString());
    }
    void write();

    Broker& _broker;
    tcp::socket _socket;
    char _chunk[65536];
    std::string _input;
    std::string _output;  // waiting for the write under way
    bool _writing = false;
    std::string _clientId;
    std::set<std::string> _topics;
};

class Broker {
public:
    Broker() : _acceptor(_io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)) { accept(); }

    int port() const { return _acceptor.local_endpoint().port(); }
    void run() { _io.run(); }
    void stop() {
        boost::asio::post(_io, [this] { _io.stop(); });
    }
    void deliver(const Connection* from, const std::string& topic, const std::string& frame) {
        for (auto it = _connections.begin(); it != _connections.end();) {
            if (auto connection = it->lock()) {
                if (connection.get() != from && connection->subscribed(topic)) connection->send(frame);
                ++it;
            } else {
                it = _connections.erase(it);
            }
        }
    }

private:
    void accept() {
        _acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (!error) {
                auto connection = std::make_shared<Connection>(*this, std::move(socket));
                _connections.insert(connection);
                connection->start();
            }
            accept();
        });
    }

    boost::asio::io_context _io;
    tcp::acceptor _acceptor;
    std::set<std::weak_ptr<Connection>, std::owner_less<std::weak_ptr<Connection>>> _connections;
};

void Connection::read() {
    _socket.async_read_some(boost::asio::buffer(_chunk),
                            [self = shared_from_this()](const boost::system::error_code& error, std::size_t n) {
                                if (error) return;
                                self->_input.append(self->_chunk, n);
                                self->cut();
                                self->read();
                            });
}

// Frames by magic and length field; bytes that form none are dropped. What
// was taken is erased once, at the end.
void Connection::cut() {
    std::size_t at = 0;
    for (;;) {
        const std::size_t start = _input.find(kMagic, at);
        if (start == std::string::npos) {
            at = std::max(at, _input.size() > 5 ? _input.size() - 5 : 0);
            break;
        }
        at = start;
        if (_input.size() - at < kLengthHeader) break;
        const std::string_view rest = std::string_view(_input).substr(at);
        const int length = ZELK::getFrameLength(rest.substr(0, kLengthHeader));
        if (length <= ZELK::zelk_requestMsg::kHeaderSize || length >= kLargestFrame) {
            ++at;
            continue;
        }
        if (rest.size() < static_cast<std::size_t>(length)) break;
        const std::string frame(rest.substr(0, static_cast<std::size_t>(length)));
        at += frame.size();
        ZELK::zelk_requestMsg message;
        if (ZELK::zelk_requestMsg::toMsg(frame, message) == 0) {
            handle(message);
            if (message.getMsgType() >= 100 && message.getMsgType() <= 999) {
                _broker.deliver(this, message.getTopic(), frame);
            }
        }
    }
    _input.erase(0, at);
}

void Connection::handle(const ZELK::zelk_requestMsg& message) {
    switch (message.getMsgType()) {
        case ZELK::kLoginMsgType: {
            ZELK::__LoginMsg__ login;
            const bool parsed = login.ParseFromString(message.getMsgBody()) && !login.clientid().empty();
            _clientId = parsed ? login.clientid() : "";
            answer(message, message.getTopic(), 1001, parsed ? 0 : 23, parsed ? "注册成功" : "客户端ID不能为空");
            break;
        }
        case ZELK::kLogoutMsgType:
            answer(message, message.getTopic(), 1002, 0, "登出成功");
            break;
        case ZELK::kSubscribeMsgType:
        case ZELK::kUnsubscribeMsgType: {
            ZELK::__SubscribeMsg__ subscribe;
            if (!subscribe.ParseFromString(message.getMsgBody()) || subscribe.topic().empty()) {
                answer(message, message.getTopic(), 1000 + message.getMsgType(), 25, "主题为空");
                break;
            }
            if (message.getMsgType() == ZELK::kSubscribeMsgType) {
                _topics.insert(subscribe.topic());
                answer(message, subscribe.topic(), 1003, 0, "订阅成功");
            } else {
                _topics.erase(subscribe.topic());
                answer(message, subscribe.topic(), 1004, 0, "取消订阅成功");
            }
            break;
        }
        default:
            break;
    }
}

void Connection::send(std::string frame) {
    _output += frame;
    if (!_writing) write();
}

void Connection::write() {
    _writing = true;
    auto data = std::make_shared<std::string>(std::move(_output));
    _output.clear();
    boost::asio::async_write(_socket, boost::asio::buffer(*data),
                             [self = shared_from_this(), data](const boost::system::error_code& error, std::size_t) {
                                 self->_writing = false;
                                 if (!error && !self->_output.empty()) self->write();
                             });
}

}  // namespace

int main() {
    try {
        Broker broker;
        platform::Registry registry;
        registry.setDword("Software\\qorv\\mq", "mq_listen_port", static_cast<std::uint32_t>(broker.port()));
        registry.setDword("Software\\qorv\\mq", "mq_srv_pid", static_cast<std::uint32_t>(::getpid()));
        std::cout << R"({"event":"ready","port":)" << broker.port() << R"(,"pid":)" << ::getpid() << "}" << std::endl;
        std::thread server([&broker] { broker.run(); });
        for (std::string line; std::getline(std::cin, line);) {
        }
        broker.stop();
        server.join();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "qorv.wyn.mq (benchmark): " << e.what() << std::endl;
        return 1;
    }
}

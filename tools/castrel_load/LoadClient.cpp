#include "tools/castrel_load/LoadClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <istream>

namespace castrel_load {

namespace asio = boost::asio;

namespace {

const std::string kJoin = "{\"req\":\"join\",\"id\":1}\n";
// Every caption there is, again and again.
const std::string kAllCaptions = [] {
    std::string requests;
    while (requests.size() < 64 * 1024) {
        requests += "{\"req\":\"mscText\",\"id\":2,\"data\":{\"fromIndex\":0,\"toIndex\":2000000000}}\n";
    }
    return requests;
}();

std::string TakeLine(asio::streambuf& inbox) {
    std::istream in(&inbox);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

LoadClient::LoadClient(asio::io_context& io, const asio::ip::tcp::endpoint& server, int receiveBuffer)
    : _socket(asio::make_strand(io)) {
    _socket.open(server.protocol());
    if (receiveBuffer > 0) {
        _socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    }
    _socket.connect(server);
    _socket.set_option(asio::ip::tcp::no_delay(true));
}

void LoadClient::Ask(const std::atomic<bool>& stop, std::size_t count, std::atomic<std::size_t>& answered) {
    _stop = &stop;
    _count = count;
    _counted = &answered;
    asio::post(_socket.get_executor(), [self = shared_from_this()] { self->SendRequest(); });
}

void LoadClient::SendRequest() {
    if (_stop->load() || _latencies.size() >= _count) {
        return;
    }
    _asked = Clock::now();
    asio::async_write(_socket, asio::buffer(kJoin),
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                          if (!error) {
                              self->ReadReply();
                          }
                      });
}

void LoadClient::ReadReply() {
    asio::async_read_until(
        _socket, _inbox, '\n', [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                return;
            }
            TakeLine(self->_inbox);
            self->_latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - self->_asked).count());
            ++*self->_counted;
            self->SendRequest();
        });
}

void LoadClient::Flood(const std::atomic<bool>& stop) {
    _stop = &stop;
    asio::post(_socket.get_executor(), [self = shared_from_this()] { self->SendFlood(); });
}

void LoadClient::SendFlood() {
    if (_stop->load()) {
        return;
    }
    asio::async_write(_socket, asio::buffer(kAllCaptions),
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                          if (!error) {
                              self->SendFlood();
                          } else {
                              self->_flooded = true;
                          }
                      });
}

void LoadClient::Listen(const NoticeClock& clock, std::atomic<std::size_t>& received) {
    _clock = &clock;
    _counted = &received;
    asio::post(_socket.get_executor(), [self = shared_from_this()] { self->ReadNotice(); });
}

void LoadClient::ReadNotice() {
    asio::async_read_until(
        _socket, _inbox, '\n', [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
            if (error) {
                return;
            }
            const auto arrived = Clock::now().time_since_epoch().count();
            const std::string line = TakeLine(self->_inbox);
            // {"data":{"index":N,...},"id":80001,"req":"mscText"}
            if (const auto at = line.find("\"index\":");
                at != std::string::npos && line.find("80001") != std::string::npos) {
                const auto index = std::stoul(line.substr(at + 8));
                if (index >= self->_clock->firstMeasured && index < self->_clock->sent.size()) {
                    self->_latencies.push_back(static_cast<double>(arrived - self->_clock->sent[index].load()) / 1e6);
                }
                ++*self->_counted;
            }
            self->ReadNotice();
        });
}

void LoadClient::Close() {
    asio::post(_socket.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->_socket.close(ignored);
    });
}

}  // namespace castrel_load

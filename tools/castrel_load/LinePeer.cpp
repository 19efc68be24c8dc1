#include "tools/castrel_load/LinePeer.h"

#include <json/writer.h>

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <sstream>

#include "platform/JsonFile.h"

namespace castrel_load {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

class PeerConnection : public std::enable_shared_from_this<PeerConnection> {
public:
    PeerConnection(tcp::socket socket, const Json::Value& data) : _socket(std::move(socket)), _data(data) {}

    void Read() {
        asio::async_read_until(_socket, _inbox, '\n',
                               [self = shared_from_this()](const boost::system::error_code& error, std::size_t size) {
                                   if (!error) {
                                       self->Answer(size);
                                   }
                               });
    }

private:
    void Answer(std::size_t size) {
        const char* line = static_cast<const char*>(_inbox.data().data());
        thread_local const std::unique_ptr<Json::StreamWriter> writer([] {
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            return builder.newStreamWriter();
        }());
        Json::Value request;
        std::string errors;
        Json::Value reply(Json::objectValue);
        if (platform::ParseJson(std::string_view(line, size), request, errors) && request.isObject()) {
            reply["data"] = _data;
            reply["id"] = request["id"];
            reply["rsp"] = 200;
        }
        _inbox.consume(size);
        std::ostringstream out;
        writer->write(reply, &out);
        out << '\n';
        _reply = out.str();
        asio::async_write(_socket, asio::buffer(_reply),
                          [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                              if (!error) {
                                  self->Read();
                              }
                          });
    }

    tcp::socket _socket;
    const Json::Value& _data;
    asio::streambuf _inbox;
    std::string _reply;
};

}  // namespace

LinePeer::LinePeer(int threads, Json::Value data) : _data(std::move(data)) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    _acceptor.open(endpoint.protocol());
    _acceptor.bind(endpoint);
    _acceptor.listen(asio::socket_base::max_listen_connections);
    _port = _acceptor.local_endpoint().port();
    Accept();
    for (int i = 0; i < threads; ++i) {
        _threads.Start([this] { _io.run(); });
    }
}

LinePeer::~LinePeer() {
    _io.stop();
    _threads.Stop();
}

void LinePeer::Accept() {
    _acceptor.async_accept(asio::make_strand(_io), [this](const boost::system::error_code& error, tcp::socket socket) {
        if (error) {
            return;
        }
        socket.set_option(tcp::no_delay(true));
        std::make_shared<PeerConnection>(std::move(socket), _data)->Read();
        Accept();
    });
}

}  // namespace castrel_load

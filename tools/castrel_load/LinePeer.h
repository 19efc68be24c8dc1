#pragma once

#include <json/value.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "platform/WorkerThreads.h"

namespace castrel_load {

// The yardstick beside Castrel's server: a plain Boost.Asio JSON-line
// server on 127.0.0.1 with `threads` threads. It reads each request line,
// parses it (jsoncpp), and answers {"data":<data>,"id":<its id>,"rsp":200}
// in compact JSON: the work of a reply without any course record, lock or
// log.
class LinePeer {
public:
    LinePeer(int threads, Json::Value data);
    ~LinePeer();
    LinePeer(const LinePeer&) = delete;
    LinePeer& operator=(const LinePeer&) = delete;

    int port() const { return _port; }

private:
    void Accept();

    boost::asio::io_context _io;
    boost::asio::ip::tcp::acceptor _acceptor{_io};
    const Json::Value _data;
    int _port = 0;
    platform::WorkerThreads _threads;
};

}  // namespace castrel_load

#include "broadcast/SocketContext.h"

#include <algorithm>

#include "broadcast/ClassroomRequests.h"
#include "broadcast/ClassroomServer.h"
#include "broadcast/LogLevel.h"
#include "common/log/LogFront.h"

namespace asio = boost::asio;

namespace {

constexpr std::size_t kMaxTextsPerWrite = 64;

}  // namespace

SocketContext::SocketContext(asio::ip::tcp::socket socket, const ClassroomRequests& requests,
                             std::chrono::milliseconds timeout, Remove remove)
    : _socket(std::move(socket)),
      _watch(_socket.get_executor()),
      _requests(requests),
      _timeout(timeout),
      _remove(std::move(remove)),
      _buffer(new char[ClassroomServer::kReceiveBufferBytes]),
      _lines(ClassroomServer::kReceiveBufferBytes),
      _lastActive(Clock::now()) {
    boost::system::error_code error;
    // Replies answer a waiting client: none of them waits for the one before to be acknowledged.
    _socket.set_option(asio::ip::tcp::no_delay(true), error);
    const auto peer = _socket.remote_endpoint(error);
    _peer = error ? std::string("?") : peer.address().to_string();
}

void SocketContext::LogSend(const std::string& text) const {
    if (!LogLevelWritten(8)) {
        return;
    }
    const std::string_view line = text.ends_with('\n') ? std::string_view(text).substr(0, text.size() - 1) : text;
    Log::Info("send to ", _peer, " message:", line);
}

template <typename Work>
void SocketContext::Guarded(Work&& work) {
    if (_closed) {
        return;
    }
    try {
        work();
    } catch (const std::exception& e) {
        Log::Error("client ", _peer, " dropped: ", e.what());
        Close();
    }
}

void SocketContext::Start() {
    asio::post(_socket.get_executor(), [self = shared_from_this()] {
        self->Guarded([&] {
            self->Watch(self->_lastActive + self->_timeout);
            self->Receive();
        });
    });
}

void SocketContext::Notice(std::shared_ptr<const std::string> text) {
    asio::post(_socket.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
        self->Guarded([&] {
            if (self->Fits(text->size())) {
                self->Queue(Outgoing{std::move(text), {}});
            }
        });
    });
}

void SocketContext::Watch(Clock::time_point deadline) {
    _watch.expires_at(deadline);
    _watch.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        if (!error) {
            self->Guarded([&] { self->OnWatch(); });
        }
    });
}

void SocketContext::OnWatch() {
    // The times are kept as the connection works; only here are they looked at.
    const auto now = Clock::now();
    if (now - _lastActive >= _timeout) {
        Log::Warning("client ", _peer, " dropped: nothing came or went for ", _timeout.count(), " ms");
        Close();
        return;
    }
    if (_lines.unfinished() && now - _lineBegun >= _timeout) {
        Log::Warning("client ", _peer, " dropped: a request line unfinished for ", _timeout.count(), " ms");
        Close();
        return;
    }
    Watch(std::min(_lastActive + _timeout, _lines.unfinished() ? _lineBegun + _timeout : Clock::time_point::max()));
}

void SocketContext::Receive() {
    _socket.async_read_some(asio::buffer(_buffer.get(), ClassroomServer::kReceiveBufferBytes),
                            [self = shared_from_this()](const boost::system::error_code& error, std::size_t size) {
                                self->Guarded([&] { self->OnReceived(error, size); });
                            });
}

void SocketContext::OnReceived(const boost::system::error_code& error, std::size_t size) {
    if (error) {
        Close();  // the client closed or failed
        return;
    }
    const bool wasUnfinished = _lines.unfinished();
    _lastActive = Clock::now();
    _received.clear();
    if (!_lines.Add(std::string_view(_buffer.get(), size), _received)) {
        Log::Error("client ", _peer, " dropped: a request line longer than ", ClassroomServer::kReceiveBufferBytes,
                   " bytes");
        Close();
        return;
    }
    if (_lines.unfinished() && (!wasUnfinished || !_received.empty())) {
        _lineBegun = _lastActive;
    }
    for (const std::string_view line : _received) {
        _replies.clear();
        _requests.Answer(line, _replies);
        for (std::string& reply : _replies) {
            if (!Fits(reply.size())) {
                return;  // closed
            }
            LogSend(reply);
            ++_repliesUnsent;
            Queue(Outgoing{nullptr, std::move(reply)});
        }
    }
    if (_repliesUnsent == 0) {
        Receive();
    } else {
        _receiveAfterReplies = true;
    }
}

bool SocketContext::Fits(std::size_t size) {
    if (_queuedBytes + size <= ClassroomServer::kMaxQueuedBytes) {
        return true;
    }
    Log::Error("client ", _peer, " dropped: ", _queuedBytes, " bytes wait for it and it does not read");
    Close();
    return false;
}

void SocketContext::Queue(Outgoing outgoing) {
    _queuedBytes += outgoing.text().size();
    _queue.push_back(std::move(outgoing));
    if (_sending == 0) {
        SendNext();
    }
}

void SocketContext::SendNext() {
    // What has queued up goes out in one write.
    _sending = std::min(_queue.size(), kMaxTextsPerWrite);
    _sendBuffers.clear();
    for (std::size_t i = 0; i < _sending; ++i) {
        _sendBuffers.push_back(asio::buffer(_queue[i].text()));
    }
    asio::async_write(_socket, _sendBuffers,
                      [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                          self->Guarded([&] { self->OnSent(error); });
                      });
}

void SocketContext::OnSent(const boost::system::error_code& error) {
    if (error) {
        Close();
        return;
    }
    _lastActive = Clock::now();
    for (; _sending > 0; --_sending) {
        const Outgoing& sent = _queue.front();
        _queuedBytes -= sent.text().size();
        if (!sent.notice) {
            --_repliesUnsent;
        }
        _queue.pop_front();
    }
    if (!_queue.empty()) {
        SendNext();
    }
    if (_receiveAfterReplies && _repliesUnsent == 0) {
        _receiveAfterReplies = false;
        Receive();
    }
}

void SocketContext::Close() {
    if (_closed) {
        return;
    }
    _closed = true;
    boost::system::error_code ignored;
    _socket.close(ignored);  // what is pending ends with operation_aborted
    _watch.cancel();
    _queue.clear();
    _remove(shared_from_this());
}

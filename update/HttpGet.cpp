#include "update/HttpGet.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>

#include <algorithm>
#include <condition_variable>
#include <istream>
#include <mutex>
#include <thread>

#include "update/RevloLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Shuts the session's connection down when the deadline passes first, so that
// a server trickling its answer cannot hold the caller: the blocked read ends.
class DeadlineWatch {
public:
    DeadlineWatch(Poco::Net::HTTPClientSession& session, Clock::time_point end)
        : _thread([this, &session, end] {
              std::unique_lock<std::mutex> lock(_mutex);
              if (!_done.wait_until(lock, end, [this] { return _finished; })) {
                  _expired = true;
                  try {
                      session.socket().shutdown();
                  } catch (const Poco::Exception&) {
                      // Not connected yet or already closed: nothing blocks on it.
                  }
              }
          }) {}
    ~DeadlineWatch() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _finished = true;
        }
        _done.notify_all();
        _thread.join();
    }
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    bool Expired() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _expired;
    }

private:
    std::mutex _mutex;
    std::condition_variable _done;
    bool _finished = false;
    bool _expired = false;
    std::thread _thread;  // last: it uses the members above
};

// The body, read to its end.
std::string ReadBody(std::istream& body, const std::string& address, std::size_t maxBytes, bool* tooLong) {
    std::string text;
    char chunk[8192];
    while (body.read(chunk, sizeof chunk) || body.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(body.gcount()));
        if (text.size() > maxBytes) {
            RevloError("GET ", address, " answered more than ", maxBytes, " bytes");
            *tooLong = true;
            break;
        }
    }
    return text;
}

}  // namespace

std::optional<std::string> HttpGetText(const std::string& address, std::size_t maxBytes,
                                       std::chrono::seconds deadline) {
    try {
        const Poco::URI uri(address);
        if (uri.getScheme() != "http" || uri.getHost().empty()) {
            RevloError("not an http address: ", address);
            return std::nullopt;
        }
        Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
        session.setTimeout(Poco::Timespan(std::min<long>(30, static_cast<long>(deadline.count())), 0));
        const std::string target = uri.getPathAndQuery();
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, target.empty() ? "/" : target,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        DeadlineWatch watch(session, Clock::now() + deadline);
        const auto late = [&] {
            if (watch.Expired()) {
                RevloError("GET ", address, " took longer than ", deadline.count(), " s");
                return true;
            }
            return false;
        };
        try {
            session.sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream& body = session.receiveResponse(response);
            const int status = static_cast<int>(response.getStatus());
            if (status < 200 || status > 299) {
                RevloError("GET ", address, " answered ", status);
                return std::nullopt;
            }
            bool tooLong = false;
            std::string text = ReadBody(body, address, maxBytes, &tooLong);
            if (tooLong || late()) {
                return std::nullopt;
            }
            return text;
        } catch (const Poco::Exception&) {
            if (late()) {
                return std::nullopt;
            }
            throw;
        }
    } catch (const Poco::Exception& e) {
        RevloError("GET ", address, " failed: ", e.displayText());
    } catch (const std::exception& e) {
        RevloError("GET ", address, " failed: ", e.what());
    }
    return std::nullopt;
}

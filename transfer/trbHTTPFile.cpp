#include "transfer/trbHTTPFile.h"

#include <Poco/Net/HTTPCredentials.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/String.h>
#include <Poco/StringTokenizer.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

#include "transfer/trbHttp.h"
#include "transfer/trbWatchedSocket.h"

namespace trabex {
namespace {

using Poco::Net::HTTPResponse;

// "bytes FIRST-LAST/TOTAL", TOTAL "*" when unknown (-1).
struct ContentRange {
    int64_t first = -1;
    int64_t last = -1;
    int64_t total = -1;
};

// Reads a decimal number at `at`, moving `at` past it.
bool readNumber(const std::string& text, std::string::size_type& at, int64_t& value) {
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || value < 0) {
        return false;
    }
    at = static_cast<std::string::size_type>(end - text.data());
    return true;
}

std::optional<ContentRange> parseContentRange(const std::string& header) {
    std::string text = Poco::trim(header);
    if (Poco::icompare(text.substr(0, 6), "bytes ") != 0) {
        return std::nullopt;
    }
    ContentRange range;
    std::string::size_type at = text.find_first_not_of(' ', 6);
    if (at == std::string::npos || !readNumber(text, at, range.first) || text.compare(at, 1, "-") != 0 ||
        !readNumber(text, ++at, range.last) || text.compare(at, 1, "/") != 0 || range.last < range.first) {
        return std::nullopt;
    }
    if (text.compare(++at, std::string::npos, "*") != 0 &&
        (!readNumber(text, at, range.total) || at != text.size() || range.last >= range.total)) {
        return std::nullopt;
    }
    return range;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

}  // namespace

trbHTTPFile::~trbHTTPFile() { dropClient(); }

void trbHTTPFile::setLimits(const trbTransferLimits& limits) {
    limits_ = limits;
    setMaxBodySize(limits.maxBodySize);
}

trbClientSession& trbHTTPFile::connect(const Poco::URI& uri) {
    std::lock_guard<std::mutex> guard(clientLock_);
    if (aborted_) {
        throw Poco::IOException("Transfer aborted.");
    }
    if (!client_) {
        socket_ = new trbWatchedSocket(limits_);
        client_ = std::make_unique<trbClientSession>(Poco::Net::StreamSocket(socket_));
        client_->setHost(uri.getHost());
        client_->setPort(uri.getPort());
    }
    return *client_;
}

void trbHTTPFile::dropClient() {
    body_.reset();  // reads from the client
    std::lock_guard<std::mutex> guard(clientLock_);
    client_.reset();
    socket_ = nullptr;
}

void trbHTTPFile::abort() {
    std::lock_guard<std::mutex> guard(clientLock_);
    aborted_ = true;
    if (client_) {
        trbHttp::shutdownConnection(*client_);
    }
}

void trbHTTPFile::close() {
    trbNetFile::close();
    rangeTotal_ = -1;
    dropClient();
}

std::string trbHTTPFile::limitBroken() const {
    if (socket_ != nullptr && !socket_->failure().empty()) {
        return socket_->failure();
    }
    return trbNetFile::limitBroken();
}

std::string trbHTTPFile::readError() const {
    std::string limit = limitBroken();
    if (!limit.empty()) {
        return limit;
    }
    return body_ && !body_->error().empty() ? body_->error() : trbNetFile::readError();
}

std::streamsize trbHTTPFile::receive(char* buffer, std::streamsize count) {
    return body_ ? body_->read(buffer, count) : 0;
}

int trbHTTPFile::open(const Poco::URI& uri, int64_t rangeStart, int64_t rangeEnd) {
    close();
    try {
        Poco::URI resolved = uri;
        std::string user;
        std::string password;
        Poco::Net::HTTPCredentials::extractCredentials(uri, user, password);
        std::optional<HTTPResponse> challenge;  // the 401 to answer, once
        int redirects = 0;
        rangeStart_ = rangeStart > 0 ? rangeStart : 0;
        rangeEnd_ = rangeEnd > 0 ? rangeEnd : 0;
        for (;;) {
            if (resolved.getScheme() != "http") {
                throw Poco::Exception("Unknown protocol");
            }
            trbClientSession& client = connect(resolved);
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, trbHttp::pathAndQuery(resolved),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            if (rangeStart_ > 0 || rangeEnd_ > 0) {
                std::string range = "bytes=" + std::to_string(rangeStart_) + "-";
                if (rangeEnd_ > rangeStart_) {
                    range += std::to_string(rangeEnd_);
                }
                request.set("Range", range);
            }
            if (challenge) {
                Poco::Net::HTTPCredentials(user, password).authenticate(request, *challenge);
            }
            client.setTimeout(trbHttp::kTimeout);
            socket_->expectAnswer();
            client.sendRequest(request);
            HTTPResponse response;
            client.receiveResponse(response);
            socket_->headReceived();
            int status = response.getStatus();
            if (status == HTTPResponse::HTTP_OK || status == HTTPResponse::HTTP_PARTIAL_CONTENT) {
                readHeaders(response);
                break;
            }
            if (isRedirect(status)) {
                resolved.resolve(response.get("Location", ""));
                challenge.reset();
                ++redirects;
            } else if (status == HTTPResponse::HTTP_UNAUTHORIZED && !challenge && !user.empty() &&
                       trbHttp::sameOrigin(resolved, uri)) {
                // The credentials of the URL answer a challenge of the URL's
                // own origin only, never one of a host it redirected to.
                challenge = response;
            } else {
                // 305 Use Proxy included: no server reroutes our traffic.
                throw Poco::Net::HTTPException(response.getReason(), trbHttp::publicText(uri));
            }
            dropClient();
            if (redirects >= kMaxRedirects) {
                throw Poco::Net::HTTPException("Too many redirects", trbHttp::publicText(uri));
            }
        }
    } catch (...) {
        state_ = kError;
        throw;
    }
    state_ = kOpen;
    return 0;
}

void trbHTTPFile::readHeaders(const HTTPResponse& response) {
    // Every coding named, over all Transfer-Encoding fields: only a chunked
    // body can be read here; a body in another coding would reach the file
    // still coded (or with its chunk framing).
    std::vector<std::string> codings;
    std::vector<std::string> lengths;
    for (const auto& [name, value] : response) {
        if (Poco::icompare(name, "Transfer-Encoding") == 0) {
            Poco::StringTokenizer tokens(value, ",",
                                         Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
            codings.insert(codings.end(), tokens.begin(), tokens.end());
        } else if (Poco::icompare(name, "Content-Length") == 0) {
            lengths.push_back(Poco::trim(value));
        }
    }
    if (!codings.empty() && (codings.size() != 1 || Poco::icompare(codings.front(), "chunked") != 0)) {
        throw Poco::Exception("Unsupported Transfer-Encoding.");
    }
    // Two lengths that differ leave the body's end unknown.
    if (std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) != lengths.end()) {
        throw Poco::Exception("Conflicting Content-Length.");
    }
    const bool chunked = !codings.empty();
    int64_t declared = -1;
    if (response.hasContentLength()) {
        // The number the HTTP library framed the body by, as it read it.
        declared = response.getContentLength64();
        if (declared < 0) {
            throw Poco::Exception("Invalid Content-Length.");
        }
        if (chunked) {
            throw Poco::Exception("Content-Length with a chunked body.");
        }
    }
    contentLength_ = declared > 0 ? declared : -1;
    const bool ranged = rangeStart_ > 0 || rangeEnd_ > 0;
    const std::string contentRange = response.get("Content-Range", "");
    acceptsRanges_ = ranged ? !contentRange.empty() : response.get("Accept-Ranges", "") == "bytes";
    if (response.getStatus() == HTTPResponse::HTTP_PARTIAL_CONTENT) {
        // A part is only good as the part that was asked for, and as long as
        // it says it is (a chunked part gives no length to compare).
        if (!ranged) {
            throw Poco::Exception("Partial content that was not asked for.");
        }
        std::optional<ContentRange> range = parseContentRange(contentRange);
        if (!range || range->first != rangeStart_ || (rangeEnd_ > rangeStart_ && range->last != rangeEnd_) ||
            (contentLength_ > 0 && contentLength_ != range->last - range->first + 1)) {
            throw Poco::Exception("Content-Range mismatched.");
        }
        rangeTotal_ = range->total;
    }
    using Framing = trbHTTPBody::Framing;
    body_.emplace(*client_,
                  chunked         ? Framing::kChunked
                  : declared >= 0 ? Framing::kLength
                                  : Framing::kToClose,
                  declared);
}

}  // namespace trabex

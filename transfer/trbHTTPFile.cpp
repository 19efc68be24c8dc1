#include "transfer/trbHTTPFile.h"

#include <Poco/Net/HTTPCredentials.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/String.h>

#include <charconv>
#include <optional>

#include "transfer/trbHttp.h"

namespace trabex {
namespace {

using Poco::Net::HTTPResponse;

// Content-Length as a decimal number, spaces around it and "," separators
// allowed; -1 when missing, not a number or not above 0.
int64_t parseContentLength(const HTTPResponse& response) {
    std::string digits;
    for (char c : Poco::trim(response.get(HTTPResponse::CONTENT_LENGTH, ""))) {
        if (c != ',') {
            digits += c;
        }
    }
    int64_t value = -1;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || value <= 0) {
        return -1;
    }
    return value;
}

// First byte of "bytes FIRST-LAST/TOTAL"; -1 when there is none.
int64_t parseRangeFirstByte(const std::string& contentRange) {
    std::string text = Poco::trim(contentRange);
    if (Poco::icompare(text.substr(0, 6), "bytes ") != 0) {
        return -1;
    }
    std::string::size_type first = text.find_first_not_of(' ', 6);
    if (first == std::string::npos) {
        return -1;
    }
    int64_t value = -1;
    auto [end, error] = std::from_chars(text.data() + first, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + text.size() || *end != '-') {
        return -1;
    }
    return value;
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307; }

}  // namespace

// The client's socket, noting when the server closed the connection: a read
// of zero bytes that the body decoder asked for.
class trbHTTPFile::PeerClosingSocket : public Poco::Net::StreamSocketImpl {
public:
    using Poco::Net::StreamSocketImpl::receiveBytes;
    int receiveBytes(void* buffer, int length, int flags) override {
        int received = Poco::Net::StreamSocketImpl::receiveBytes(buffer, length, flags);
        if (received == 0 && length > 0) {
            closedByPeer_ = true;
        }
        return received;
    }
    bool closedByPeer() const { return closedByPeer_; }

private:
    bool closedByPeer_ = false;
};

trbHTTPFile::~trbHTTPFile() { dropClient(); }

Poco::Net::HTTPClientSession& trbHTTPFile::connect(const Poco::URI& uri) {
    std::lock_guard<std::mutex> guard(clientLock_);
    if (aborted_) {
        throw Poco::IOException("Transfer aborted.");
    }
    if (!client_) {
        socket_ = new PeerClosingSocket;
        client_ = std::make_unique<Poco::Net::HTTPClientSession>(Poco::Net::StreamSocket(socket_));
        client_->setHost(uri.getHost());
        client_->setPort(uri.getPort());
    }
    return *client_;
}

void trbHTTPFile::dropClient() {
    std::lock_guard<std::mutex> guard(clientLock_);
    client_.reset();
    socket_ = nullptr;
}

bool trbHTTPFile::bodyCutShort() const { return chunked_ && socket_ != nullptr && socket_->closedByPeer(); }

void trbHTTPFile::abort() {
    std::lock_guard<std::mutex> guard(clientLock_);
    aborted_ = true;
    if (client_) {
        trbHttp::shutdownConnection(*client_);
    }
}

void trbHTTPFile::close() {
    trbNetFile::close();
    rangeFirstByte_ = -1;
    chunked_ = false;
    dropClient();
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
            Poco::Net::HTTPClientSession& client = connect(resolved);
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
            client.sendRequest(request);
            HTTPResponse response;
            std::istream& body = client.receiveResponse(response);
            int status = response.getStatus();
            if (status == HTTPResponse::HTTP_OK || status == HTTPResponse::HTTP_PARTIAL_CONTENT) {
                stream_ = &body;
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
    contentLength_ = parseContentLength(response);
    chunked_ = response.getChunkedTransferEncoding();
    std::string contentRange = response.get("Content-Range", "");
    if (rangeStart_ > 0 || rangeEnd_ > 0) {
        acceptsRanges_ = !contentRange.empty();
    } else {
        acceptsRanges_ = response.get("Accept-Ranges", "") == "bytes";
    }
    if (response.getStatus() == HTTPResponse::HTTP_PARTIAL_CONTENT) {
        rangeFirstByte_ = parseRangeFirstByte(contentRange);
    }
}

}  // namespace trabex

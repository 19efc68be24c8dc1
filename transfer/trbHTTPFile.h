#pragma once

#include <Poco/Net/HTTPClientSession.h>

#include <memory>
#include <mutex>

#include "transfer/trbNetFile.h"

namespace trabex {

// A remote file over plain HTTP: a GET that follows redirects and answers
// one authentication challenge with the credentials of the URL, which go to
// the URL's own origin only.
class trbHTTPFile : public trbNetFile {
public:
    static constexpr int kMaxRedirects = 10;

    ~trbHTTPFile() override;

    int open(const Poco::URI& uri, int64_t rangeStart, int64_t rangeEnd) override;
    void abort() override;
    void close() override;

    // First byte named by the response's Content-Range; -1 when it has none.
    int64_t rangeFirstByte() const { return rangeFirstByte_; }

protected:
    // A chunked body whose connection closed before the last chunk: Poco's
    // decoder takes that for the end of the body.
    bool bodyCutShort() const override;

private:
    class PeerClosingSocket;

    Poco::Net::HTTPClientSession& connect(const Poco::URI& uri);
    void dropClient();
    void readHeaders(const Poco::Net::HTTPResponse& response);

    std::mutex clientLock_;  // guards client_ and aborted_ against abort()
    std::unique_ptr<Poco::Net::HTTPClientSession> client_;
    PeerClosingSocket* socket_ = nullptr;  // the client's socket, owned by it
    bool aborted_ = false;
    bool chunked_ = false;
    int64_t rangeFirstByte_ = -1;
};

}  // namespace trabex

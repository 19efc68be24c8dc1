#pragma once

#include <Poco/URI.h>

#include <cstdint>
#include <istream>

namespace trabex {

// A remote file read block by block: open() makes a response ready, read()
// hands out its body and tells whether more is to come.
class trbNetFile {
public:
    enum State { kError = -1, kClosed = 0, kOpen = 1, kAllRead = 2 };

    virtual ~trbNetFile() = default;

    // 0 when a response is open for reading; failures of the HTTP library are
    // thrown after the state has been set to kError.
    virtual int open(const Poco::URI& uri, int64_t rangeStart, int64_t rangeEnd) = 0;
    // Reads up to `count` bytes; `count` becomes the number read. Returns
    // kOpen, kAllRead or kError. A body that ends short of its Content-Length,
    // or runs past it, is an error.
    int read(char* buffer, int64_t& count);
    // Breaks the transfer in progress, from any thread: a blocked read ends at once.
    virtual void abort() = 0;
    virtual void close();

    // The response's Content-Length, -1 when it has none.
    int64_t contentLength() const { return contentLength_; }
    bool acceptsRanges() const { return acceptsRanges_; }

protected:
    // True when a body that seems to have ended was in fact cut off.
    virtual bool bodyCutShort() const { return false; }

    std::istream* stream_ = nullptr;  // body of the current response
    int64_t rangeStart_ = 0;
    int64_t rangeEnd_ = 0;
    int64_t position_ = 0;
    int64_t contentLength_ = 0;
    int state_ = kClosed;
    bool acceptsRanges_ = false;
};

}  // namespace trabex

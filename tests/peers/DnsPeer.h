#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"

namespace lumo::test {

// A DNS server on 127.0.0.1 (an ephemeral UDP port) that answers every
// query with raw bytes of the kind a test asks for: good answers and the
// malformed ones a resolver must survive.
class DnsPeer {
public:
    enum class Reply {
        kAddresses,        // one A record per address, in order
        kCnameOnly,        // a CNAME and no A record
        kNameError,        // result code 3, no answers
        kWrongId,          // the answer of kAddresses with another id
        kSelfPointer,      // the answer's name is a pointer to itself
        kPointerPastEnd,   // the answer's name points past the datagram
        kRdLengthPastEnd,  // an A record whose data length runs past the datagram
        kShortAddress,     // an A record of 3 bytes
        kLongLabel,        // the answer's name holds a label of 64 bytes
        kNone,             // no reply at all
    };

    explicit DnsPeer(Reply reply = Reply::kAddresses, std::vector<std::string> addresses = {"127.0.0.1"});
    ~DnsPeer();
    DnsPeer(const DnsPeer&) = delete;
    DnsPeer& operator=(const DnsPeer&) = delete;

    std::uint16_t port() const { return _port; }
    // Host names asked for, in order.
    std::vector<std::string> questions() const;
    // The ids of the queries, in order.
    std::vector<std::uint16_t> ids() const;

private:
    void Serve();
    std::vector<std::uint8_t> Answer(const std::uint8_t* query, std::size_t length);

    const Reply _reply;
    const std::vector<std::string> _addresses;
    platform::UniqueFd _socket;
    std::uint16_t _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _lock;  // guards the two below
    std::vector<std::string> _questions;
    std::vector<std::uint16_t> _ids;
    std::thread _thread;  // last: it uses everything above
};

}  // namespace lumo::test

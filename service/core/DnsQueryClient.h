#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

// Resolves a host name to IPv4 addresses with one DNS query over UDP sent
// straight to a given server, without the system resolver. One object serves
// one lookup at a time; callers make one on the stack per resolution.
//
// Replies come from the network: every offset, label and compression pointer
// is bounded by the datagram, and a reply that breaks any bound fails the
// lookup with a log line.
class DnsQueryClient {
public:
    DnsQueryClient();
    ~DnsQueryClient();
    DnsQueryClient(const DnsQueryClient&) = delete;
    DnsQueryClient& operator=(const DnsQueryClient&) = delete;

    // The host's A records from the server (IPv4 text "a.b.c.d", `port` 53 as
    // a DNS server has it) within `timeoutMs`: 1 when an answer with at least
    // one record came in time, then `addresses` is replaced by the answer's
    // addresses in answer order and `aliases` (when given) by its CNAME
    // targets; 0 on any failure, the lists then unchanged. `elapsedMs` (when
    // given) gets the answer's arrival after the start, or timeoutMs + 1.
    int Lookup(const std::string& server, std::uint16_t port, const std::string& host,
               std::vector<std::string>* addresses, int timeoutMs, std::vector<std::string>* aliases = nullptr,
               int* elapsedMs = nullptr);

    // The query for the host: header, the name as labels, type A, class IN.
    // Empty when the name does not fit a query.
    static std::vector<std::uint8_t> EncodeQuery(std::uint16_t id, const std::string& host);
    // The name at `offset` of `message` into `name` (labels joined by dots);
    // `consumed` is how many bytes the name takes at `offset`. Compression
    // pointers are followed only when `compression` is set. False when the
    // name runs past the message, a label is longer than 63, a pointer
    // loops, or the text would pass 127 characters.
    static bool DecodeName(const std::uint8_t* message, std::size_t length, std::size_t offset, bool compression,
                           std::string* name, std::size_t* consumed);

private:
    bool SendQuery(const std::string& server, std::uint16_t port, const std::string& host);
    int ReceiveAnswer(std::vector<std::string>* addresses, std::vector<std::string>* aliases, int timeoutMs,
                      int* elapsedMs);
    // 1 accepted with its records, 0 not ours (dropped), -1 malformed.
    int ParseAnswer(const std::uint8_t* message, std::size_t length, std::vector<std::string>* addresses,
                    std::vector<std::string>* aliases) const;

    platform::UniqueFd _socket;
    bool _ready = false;
    std::uint16_t _queryId = 0;  // random for every query: another process's reply must not pass
};

#include "service/core/DnsQueryClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include "common/log/LogFront.h"

namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kMaxQueryBytes = 271;
constexpr std::size_t kMaxReplyBytes = 1024;
constexpr std::size_t kMaxNameChars = 127;  // a 128-byte text buffer
constexpr std::size_t kMaxLabel = 63;
constexpr int kMaxPointerHops = 16;
constexpr int kWaitStepMs = 100;
constexpr std::uint16_t kTypeA = 1;
constexpr std::uint16_t kTypeCname = 5;

std::uint16_t Read16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint16_t RandomId() {
    static thread_local std::mt19937 random{std::random_device{}()};
    return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 0xFFFF)(random));
}

}  // namespace

DnsQueryClient::DnsQueryClient() : _socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    _ready = _socket.valid();
    if (!_ready) Log::Error("dns: no socket: ", std::strerror(errno));
}

DnsQueryClient::~DnsQueryClient() = default;

std::vector<std::uint8_t> DnsQueryClient::EncodeQuery(std::uint16_t id, const std::string& host) {
    std::vector<std::uint8_t> query(kHeaderBytes, 0);
    query[0] = static_cast<std::uint8_t>(id >> 8);
    query[1] = static_cast<std::uint8_t>(id);
    query[2] = 0x01;  // recursion desired
    query[5] = 1;     // one question
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        if (dot == std::string::npos) dot = host.size();
        const std::size_t label = dot - start;
        // Empty labels (two dots in a row, a leading or trailing dot) are skipped.
        if (label > kMaxLabel) return {};
        if (label > 0) {
            query.push_back(static_cast<std::uint8_t>(label));
            query.insert(query.end(), host.begin() + static_cast<std::ptrdiff_t>(start),
                         host.begin() + static_cast<std::ptrdiff_t>(dot));
        }
        start = dot + 1;
    }
    query.push_back(0);
    for (std::uint8_t byte : {0, 1, 0, 1}) query.push_back(byte);  // type A, class IN
    if (query.size() > kMaxQueryBytes) return {};
    return query;
}

bool DnsQueryClient::DecodeName(const std::uint8_t* message, std::size_t length, std::size_t offset, bool compression,
                                std::string* name, std::size_t* consumed) {
    name->clear();
    std::size_t at = offset;
    std::size_t used = 0;
    bool jumped = false;
    int hops = 0;
    for (;;) {
        if (at >= length) return false;
        const std::uint8_t size = message[at];
        if (size == 0) {
            if (!jumped) used = at + 1 - offset;
            break;
        }
        if ((size & 0xC0) == 0xC0) {
            if (!compression || at + 1 >= length || ++hops > kMaxPointerHops) return false;
            const std::size_t target = static_cast<std::size_t>(Read16(message + at) & 0x3FFF);
            // A pointer leads backwards; one to itself or ahead would loop or
            // point at what is not yet a name.
            if (target >= at) return false;
            if (!jumped) used = at + 2 - offset;
            jumped = true;
            at = target;
            continue;
        }
        if (size > kMaxLabel) return false;
        if (at + 1 + size > length) return false;
        if (name->size() + size + 1 > kMaxNameChars + 1) return false;
        name->append(reinterpret_cast<const char*>(message + at + 1), size);
        name->push_back('.');
        at += 1 + size;
    }
    if (!name->empty()) name->pop_back();
    *consumed = used;
    return true;
}

int DnsQueryClient::Lookup(const std::string& server, std::uint16_t port, const std::string& host,
                           std::vector<std::string>* addresses, int timeoutMs, std::vector<std::string>* aliases,
                           int* elapsedMs) {
    if (!_ready || host.empty() || addresses == nullptr) return 0;
    if (!SendQuery(server, port, host)) return 0;
    return ReceiveAnswer(addresses, aliases, timeoutMs, elapsedMs);
}

bool DnsQueryClient::SendQuery(const std::string& server, std::uint16_t port, const std::string& host) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (::inet_pton(AF_INET, server.c_str(), &to.sin_addr) != 1) {
        Log::Error("dns: server is not an IPv4 address: ", server);
        return false;
    }
    _queryId = RandomId();
    const std::vector<std::uint8_t> query = EncodeQuery(_queryId, host);
    if (query.empty()) {
        Log::Error("dns: host name does not fit a query: ", host);
        return false;
    }
    const ssize_t sent =
        ::sendto(_socket.get(), query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(query.size())) {
        Log::Error("dns: query not sent: ", std::strerror(errno));
        return false;
    }
    return true;
}

int DnsQueryClient::ReceiveAnswer(std::vector<std::string>* addresses, std::vector<std::string>* aliases, int timeoutMs,
                                  int* elapsedMs) {
    const std::int64_t start = NowMs();
    std::uint8_t reply[kMaxReplyBytes];
    for (;;) {
        const std::int64_t waited = NowMs() - start;
        if (waited > timeoutMs) break;
        pollfd ready{_socket.get(), POLLIN, 0};
        const int wait = static_cast<int>(std::min<std::int64_t>(kWaitStepMs, timeoutMs - waited + 1));
        if (::poll(&ready, 1, wait) <= 0 || (ready.revents & POLLIN) == 0) continue;
        const std::int64_t arrived = NowMs();
        const ssize_t length = ::recv(_socket.get(), reply, sizeof reply, 0);
        if (length <= 0) continue;
        std::vector<std::string> found;
        std::vector<std::string> names;
        const int parsed = ParseAnswer(reply, static_cast<std::size_t>(length), &found, &names);
        if (parsed == 0) continue;
        if (parsed < 0) break;
        *addresses = std::move(found);
        if (aliases != nullptr) *aliases = std::move(names);
        if (elapsedMs != nullptr) *elapsedMs = static_cast<int>(arrived - start);
        return 1;
    }
    if (elapsedMs != nullptr) *elapsedMs = timeoutMs + 1;
    return 0;
}

int DnsQueryClient::ParseAnswer(const std::uint8_t* message, std::size_t length, std::vector<std::string>* addresses,
                                std::vector<std::string>* aliases) const {
    if (length < kHeaderBytes) return 0;
    if (Read16(message) != _queryId) return 0;
    // A response to a standard query, not truncated, recursion desired, no
    // error; the authoritative and recursion-available bits do not matter.
    if ((Read16(message + 2) & ~0x0480) != 0x8100) return 0;
    const unsigned questions = Read16(message + 4);
    const unsigned answers = Read16(message + 6);
    if (answers == 0) return 0;

    std::size_t at = kHeaderBytes;
    std::string name;
    std::size_t used = 0;
    for (unsigned i = 0; i < questions; ++i) {
        if (!DecodeName(message, length, at, false, &name, &used) || at + used + 4 > length) {
            Log::Error("dns: malformed question in reply");
            return -1;
        }
        at += used + 4;
    }
    for (unsigned i = 0; i < answers; ++i) {
        if (!DecodeName(message, length, at, true, &name, &used) || at + used + 10 > length) {
            Log::Error("dns: malformed answer name in reply");
            return -1;
        }
        at += used;
        const std::uint16_t type = Read16(message + at);
        const std::size_t dataLength = Read16(message + at + 8);
        at += 10;
        if (at + dataLength > length) {
            Log::Error("dns: answer data runs past the reply");
            return -1;
        }
        if (type == kTypeA) {
            if (dataLength != 4) {
                Log::Error("dns: address record of ", dataLength, " bytes");
                return -1;
            }
            char text[16];
            std::snprintf(text, sizeof text, "%d.%d.%d.%d", message[at], message[at + 1], message[at + 2],
                          message[at + 3]);
            addresses->push_back(text);
        } else if (type == kTypeCname) {
            std::string alias;
            std::size_t aliasUsed = 0;
            if (!DecodeName(message, at + dataLength, at, true, &alias, &aliasUsed)) {
                Log::Error("dns: malformed alias in reply");
                return -1;
            }
            aliases->push_back(alias);
        }
        at += dataLength;
    }
    return 1;
}

#include "tests/peers/DnsPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

namespace lumo::test {

namespace {

constexpr std::size_t kHeader = 12;

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Type, class IN, a TTL of 60 and the data length.
void PutRecordHead(std::vector<std::uint8_t>& out, unsigned type, unsigned dataLength) {
    Put16(out, type);
    Put16(out, 1);
    for (std::uint8_t byte : {0, 0, 0, 60}) out.push_back(byte);
    Put16(out, dataLength);
}

// The question's name as text, and the offset behind the question.
std::string QuestionName(const std::uint8_t* query, std::size_t length, std::size_t* end) {
    std::string name;
    std::size_t at = kHeader;
    while (at < length && query[at] != 0) {
        const std::size_t size = query[at];
        if (at + 1 + size > length) break;
        if (!name.empty()) name.push_back('.');
        name.append(reinterpret_cast<const char*>(query + at + 1), size);
        at += 1 + size;
    }
    *end = std::min(length, at + 1 + 4);
    return name;
}

}  // namespace

DnsPeer::DnsPeer(Reply reply, std::vector<std::string> addresses)
    : _reply(reply), _addresses(std::move(addresses)), _socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!_socket || ::bind(_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(_socket.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("DnsPeer: cannot bind a UDP socket on 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
    _thread = std::thread([this] { Serve(); });
}

DnsPeer::~DnsPeer() {
    _stop = true;
    _thread.join();
}

std::vector<std::string> DnsPeer::questions() const {
    std::lock_guard lock(_lock);
    return _questions;
}

std::vector<std::uint16_t> DnsPeer::ids() const {
    std::lock_guard lock(_lock);
    return _ids;
}

void DnsPeer::Serve() {
    std::uint8_t query[512];
    while (!_stop) {
        pollfd ready{_socket.get(), POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t length =
            ::recvfrom(_socket.get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (length < static_cast<ssize_t>(kHeader)) continue;
        const std::vector<std::uint8_t> answer = Answer(query, static_cast<std::size_t>(length));
        if (answer.empty()) continue;
        ::sendto(_socket.get(), answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
}

std::vector<std::uint8_t> DnsPeer::Answer(const std::uint8_t* query, std::size_t length) {
    std::size_t questionEnd = 0;
    const std::string name = QuestionName(query, length, &questionEnd);
    {
        std::lock_guard lock(_lock);
        _questions.push_back(name);
        _ids.push_back(static_cast<std::uint16_t>(query[0] << 8 | query[1]));
    }
    if (_reply == Reply::kNone) return {};

    std::vector<std::uint8_t> out(query, query + questionEnd);
    if (_reply == Reply::kWrongId) out[0] ^= 0x5A;
    out[2] = 0x81;
    out[3] = _reply == Reply::kNameError ? 0x83 : 0x80;
    out[6] = 0;
    out[7] = 0;
    switch (_reply) {
        case Reply::kNameError:
            return out;
        case Reply::kAddresses:
        case Reply::kWrongId:
            out[7] = static_cast<std::uint8_t>(_addresses.size());
            for (const std::string& text : _addresses) {
                in_addr address{};
                ::inet_pton(AF_INET, text.c_str(), &address);
                Put16(out, 0xC00C);
                PutRecordHead(out, 1, 4);
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
                out.insert(out.end(), bytes, bytes + 4);
            }
            return out;
        case Reply::kCnameOnly: {
            out[7] = 1;
            Put16(out, 0xC00C);
            const std::uint8_t alias[] = {5, 'a', 'l', 'i', 'a', 's', 4, 't', 'e', 's', 't', 0};
            PutRecordHead(out, 5, sizeof alias);
            out.insert(out.end(), alias, alias + sizeof alias);
            return out;
        }
        case Reply::kSelfPointer:
            out[7] = 1;
            Put16(out, 0xC000 | out.size());
            PutRecordHead(out, 1, 4);
            for (std::uint8_t byte : {127, 0, 0, 1}) out.push_back(byte);
            return out;
        case Reply::kPointerPastEnd:
            out[7] = 1;
            Put16(out, 0xFFFF);
            PutRecordHead(out, 1, 4);
            for (std::uint8_t byte : {127, 0, 0, 1}) out.push_back(byte);
            return out;
        case Reply::kRdLengthPastEnd:
            out[7] = 1;
            Put16(out, 0xC00C);
            PutRecordHead(out, 1, 200);
            for (std::uint8_t byte : {127, 0, 0, 1}) out.push_back(byte);
            return out;
        case Reply::kShortAddress:
            out[7] = 1;
            Put16(out, 0xC00C);
            PutRecordHead(out, 1, 3);
            for (std::uint8_t byte : {127, 0, 0}) out.push_back(byte);
            return out;
        case Reply::kLongLabel:
            out[7] = 1;
            out.push_back(64);
            out.insert(out.end(), 64, 'a');
            out.push_back(0);
            PutRecordHead(out, 1, 4);
            for (std::uint8_t byte : {127, 0, 0, 1}) out.push_back(byte);
            return out;
        case Reply::kNone:
            break;
    }
    return {};
}

}  // namespace lumo::test

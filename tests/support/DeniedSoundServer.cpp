#include "tests/support/DeniedSoundServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "tests/support/TestFolders.h"

namespace lumo::test {

namespace {

// The native protocol: a packet is a descriptor of five big-endian words
// (payload length, channel, two offset words, flags), then the payload, a
// list of tagged values; 'L' tags a big-endian 32-bit word.
constexpr std::uint32_t kControlChannel = 0xFFFFFFFF;
constexpr std::uint32_t kCommandError = 0;
constexpr std::uint32_t kErrorAccess = 1;  // PA_ERR_ACCESS
constexpr char kTagU32 = 'L';
constexpr int kPollMs = 100;

bool ReadAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, 5000) <= 0) return false;
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

void PutWord(std::vector<char>& out, std::uint32_t word) {
    const std::uint32_t wire = htonl(word);
    const char* bytes = reinterpret_cast<const char*>(&wire);
    out.insert(out.end(), bytes, bytes + sizeof wire);
}

}  // namespace

DeniedSoundServer::DeniedSoundServer() : _path(TestRoot() / "denied-sound.sock") {
    std::filesystem::remove(_path);
    _listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = _path.string();
    if (!_listener || path.size() >= sizeof address.sun_path) throw std::runtime_error("no socket for " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::bind(_listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener.get(), 16) != 0) {
        throw std::runtime_error("cannot listen on " + path);
    }
    _thread = std::thread([this] { Serve(); });
}

DeniedSoundServer::~DeniedSoundServer() {
    _stopping = true;
    _thread.join();
    std::filesystem::remove(_path);
}

void DeniedSoundServer::Serve() {
    while (!_stopping) {
        pollfd wait{_listener.get(), POLLIN, 0};
        if (::poll(&wait, 1, kPollMs) <= 0) continue;
        const platform::UniqueFd client(::accept4(_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (client) Deny(client.get());
    }
}

void DeniedSoundServer::Deny(int client) {
    std::array<std::uint32_t, 5> descriptor{};
    if (!ReadAll(client, descriptor.data(), sizeof descriptor)) return;
    const std::uint32_t length = ntohl(descriptor[0]);
    if (length < 10 || length > 65536) return;
    std::vector<char> request(length);
    if (!ReadAll(client, request.data(), length)) return;
    // The request: 'L' command, 'L' tag, ...; the answer names its tag.
    std::uint32_t tag = 0;
    std::memcpy(&tag, request.data() + 6, sizeof tag);
    std::vector<char> payload;
    for (const std::uint32_t word : {kCommandError, ntohl(tag), kErrorAccess}) {
        payload.push_back(kTagU32);
        PutWord(payload, word);
    }
    std::vector<char> packet;
    for (const std::uint32_t word : {static_cast<std::uint32_t>(payload.size()), kControlChannel, 0u, 0u, 0u}) {
        PutWord(packet, word);
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    if (::send(client, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size())) ++_denied;
}

}  // namespace lumo::test

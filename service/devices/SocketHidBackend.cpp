// A stand-in receiver on a Unix socket, one line per exchange:
//     -> "enumerate 040b 2803"   <- "iface RELEASE INTERFACE PRODUCT|-" ... "end"
//     -> "open 040b 2803"        <- "ok" or "fail"; the connection is then the device:
//     <- "report HEX"            an input report
//     -> "write HEX"             an output report
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "platform/UniqueFd.h"
#include "platform/UnixSocket.h"
#include "service/devices/HidBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Hex(const std::uint8_t* data, std::size_t length) {
    std::string text;
    char byte[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        text += byte;
    }
    return text;
}

// A line connection to the peer.
class PeerLine {
public:
    explicit PeerLine(const std::string& path) {
        const auto address = platform::UnixSocketAddress(path);
        if (!address) return;
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return;
        _fd = std::move(fd);
    }
    bool connected() const { return _fd.valid(); }

    bool Send(const std::string& line) {
        const std::string text = line + "\n";
        return ::send(_fd.get(), text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    // The next line within the time; nothing on time-out, end or error.
    std::optional<std::string> Next(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto end = _buffer.find('\n'); end != std::string::npos) {
                std::string line = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{_fd.get(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return std::nullopt;
            char chunk[512];
            const ssize_t got = ::recv(_fd.get(), chunk, sizeof chunk, 0);
            if (got <= 0) {
                _closed = true;
                return std::nullopt;
            }
            _buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    bool closed() const { return _closed; }

private:
    platform::UniqueFd _fd;
    std::string _buffer;
    bool _closed = false;
};

class SocketHidHandle : public HidHandle {
public:
    explicit SocketHidHandle(std::unique_ptr<PeerLine> line) : _line(std::move(line)) {}

    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        std::lock_guard<std::mutex> guard(_readLock);
        const auto line = _line->Next(timeoutMs);
        if (!line) return _line->closed() ? -1 : 0;
        if (line->rfind("report ", 0) != 0) return 0;
        const std::string hex = line->substr(7);
        std::size_t count = 0;
        for (; count < length && 2 * count + 1 < hex.size(); ++count) {
            data[count] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * count, 2), nullptr, 16));
        }
        return static_cast<int>(count);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        std::lock_guard<std::mutex> guard(_writeLock);
        return _line->Send("write " + Hex(data, length)) ? static_cast<int>(length) : -1;
    }

private:
    std::mutex _readLock;
    std::mutex _writeLock;
    std::unique_ptr<PeerLine> _line;
};

std::string Identity(std::uint16_t vendor, std::uint16_t product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x %04x", vendor, product);
    return text;
}

class SocketHidBackend : public HidBackend {
public:
    explicit SocketHidBackend(std::string path) : _path(std::move(path)) {}

    std::vector<HidInterfaceInfo> Enumerate(std::uint16_t vendor, std::uint16_t product) override {
        std::vector<HidInterfaceInfo> list;
        PeerLine line(_path);
        if (!line.connected() || !line.Send("enumerate " + Identity(vendor, product))) return list;
        while (auto text = line.Next(2000)) {
            if (*text == "end") break;
            std::istringstream in(*text);
            std::string word, name;
            HidInterfaceInfo info;
            in >> word >> info.releaseNumber >> info.interfaceNumber >> name;
            if (word != "iface") continue;
            if (name != "-") info.product = name;
            info.path = "/dev/hidraw-peer/" + std::to_string(list.size());
            list.push_back(std::move(info));
        }
        return list;
    }
    std::unique_ptr<HidHandle> Open(std::uint16_t vendor, std::uint16_t product) override {
        auto line = std::make_unique<PeerLine>(_path);
        if (!line->connected() || !line->Send("open " + Identity(vendor, product))) return nullptr;
        if (line->Next(2000) != std::optional<std::string>("ok")) return nullptr;
        return std::make_unique<SocketHidHandle>(std::move(line));
    }

private:
    std::string _path;
};

}  // namespace

std::unique_ptr<HidBackend> CreateSocketHidBackend(std::string path) {
    return std::make_unique<SocketHidBackend>(std::move(path));
}

#include "common/runtime/PortSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/log/LogFront.h"
#include "common/runtime/JsonFile.h"

namespace {

constexpr int kLastPort = 65535;

// One probe socket; closed when it goes.
class ProbeSocket {
public:
    ProbeSocket() : _fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~ProbeSocket() {
        if (_fd >= 0) ::close(_fd);
    }
    ProbeSocket(const ProbeSocket&) = delete;
    ProbeSocket& operator=(const ProbeSocket&) = delete;

    // 0 when bound, else the errno of the failure.
    int bind(in_addr_t address, int port) const {
        if (_fd < 0) return EBADF;
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(address);
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        return ::bind(_fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0 ? 0 : errno;
    }

private:
    int _fd;
};

}  // namespace

bool IsPortInExclusions(int port, const std::vector<int>& ports, const std::map<int, int>& ranges) {
    for (const int excluded : ports) {
        if (excluded == port) return true;
    }
    for (const auto& [first, last] : ranges) {
        if (first <= port && port <= last) return true;
    }
    return false;
}

void AddPortExclusions(const Json::Value& section, std::vector<int>& ports, std::map<int, int>& ranges) {
    if (!section.isObject()) return;
    const Json::Value& list = section["Export"];
    if (list.isString()) {
        std::istringstream pieces(list.asString());
        for (std::string piece; std::getline(pieces, piece, ',');) {
            if (!piece.empty()) {
                ports.push_back(std::atoi(piece.c_str()));
            }
        }
    }
    const Json::Value& durations = section["ExportDuration"];
    if (!durations.isObject() || durations.empty()) {
        return;
    }
    for (const auto& [start, end] : {std::pair{"start1", "end1"}, std::pair{"start2", "end2"}}) {
        if (IsWholeNumber(durations[start]) && IsWholeNumber(durations[end])) {
            ranges.emplace(durations[start].asInt(), durations[end].asInt());
        }
    }
}

int SearchFreeUdpPort(int firstPort, const std::function<bool(int)>& isExcluded) {
    for (int port = firstPort; port <= kLastPort; ++port) {
        if (isExcluded(port)) continue;
        {
            const ProbeSocket loopback;
            if (loopback.bind(INADDR_LOOPBACK, port) == EADDRINUSE) continue;
        }
        const ProbeSocket any;
        if (any.bind(INADDR_ANY, port) == 0) {
            return port;
        }
    }
    Log::Error("no free UDP port from ", firstPort, " to ", kLastPort);
    return 0;
}

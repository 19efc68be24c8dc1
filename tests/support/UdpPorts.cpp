#include "tests/support/UdpPorts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/UniqueFd.h"

namespace lumo::test {
namespace {

bool Binds(in_addr_t address, int port) {
    const platform::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(address);
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    return fd && ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0;
}

// The inodes of the UDP sockets bound to the port, from /proc/net/udp and udp6.
std::vector<std::string> SocketInodes(int port) {
    std::vector<std::string> inodes;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                  inode)) {
                continue;
            }
            const std::size_t colon = local.find(':');
            if (colon != std::string::npos && std::strtol(local.c_str() + colon + 1, nullptr, 16) == port) {
                inodes.push_back(inode);
            }
        }
    }
    return inodes;
}

// The program and process holding one of the sockets, as far as this
// process may look into others.
std::string Holder(const std::vector<std::string>& inodes) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code denied;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", denied)) {
            const std::string target = fs::read_symlink(fd.path(), denied).string();
            for (const auto& inode : inodes) {
                if (target == "socket:[" + inode + "]") {
                    const std::string program = fs::read_symlink(process.path() / "exe", denied).filename().string();
                    return (program.empty() ? std::string("a program") : program) + " (pid " + pid + ")";
                }
            }
        }
    }
    return "a program this test cannot see";
}

}  // namespace

std::string UdpPortHolder(int port) {
    if (Binds(INADDR_LOOPBACK, port) && Binds(INADDR_ANY, port)) {
        return {};
    }
    return Holder(SocketInodes(port));
}

std::string WaitForFreeUdpPorts(const std::vector<int>& ports, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string held;
        for (const int port : ports) {
            if (const std::string holder = UdpPortHolder(port); !holder.empty()) {
                held = "UDP port " + std::to_string(port) + " is held by " + holder +
                       ", which is not this test's: skipped";
                break;
            }
        }
        if (held.empty() || std::chrono::steady_clock::now() >= deadline) {
            return held;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace lumo::test

// The microphone receiver box as the service's tests meet it: a Unix socket
// (--socket PATH; the service finds it through LUMO_HID_SOCKET) that plays
// the receiver's HID interfaces, driven by lines on standard input:
//     interfaces Dorvix,-,-  the report interface's enumeration (product texts, "-" none)
//     firmware N             the release number of the first interface (default 30)
//     release N|none         the release interface's answer, or no such interface
//     absent                 no receiver at all (open and enumerate fail)
//     report HEX             an input report to every open report interface
// and telling on standard output "ready", "open 2803", "close 2803" and
// "write 2803 HEX" for each output report.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/UnixSocket.h"

namespace {

struct Client {
    platform::UniqueFd fd;
    std::string buffer;
    std::string product;  // the interface it opened, "" before
};

struct Receiver {
    std::vector<std::string> interfaces{"Dorvix"};
    int firmware = 30;
    std::string release = "1c";  // the answer's first byte in hex; "" for none
    bool present = true;
};

void Send(int fd, const std::string& line) {
    const std::string text = line + "\n";
    (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

void Say(const std::string& line) { std::cout << line << std::endl; }

// One line from a client; false when the client is to go.
bool Serve(Client& client, const std::string& line, const Receiver& receiver) {
    std::istringstream in(line);
    std::string word, vendor, product;
    in >> word >> vendor >> product;
    if (word == "enumerate") {
        if (receiver.present && product == "2803") {
            for (std::size_t i = 0; i < receiver.interfaces.size(); ++i) {
                const int release = i == 0 ? receiver.firmware : 0;
                Send(client.fd.get(),
                     "iface " + std::to_string(release) + " " + std::to_string(i) + " " + receiver.interfaces[i]);
            }
        }
        Send(client.fd.get(), "end");
        return false;
    }
    if (word == "open") {
        const bool opens = receiver.present && (product == "2803" || !receiver.release.empty());
        Send(client.fd.get(), opens ? "ok" : "fail");
        if (!opens) return false;
        client.product = product;
        Say("open " + product);
        return true;
    }
    if (word == "write") {
        Say("write " + client.product + " " + vendor);
        if (client.product == "2804") Send(client.fd.get(), "report " + receiver.release + "000000");
        return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--socket") path = argv[i + 1];
    }
    if (path.empty()) {
        std::cerr << "usage: hid_peer --socket PATH\n";
        return 1;
    }
    platform::UniqueFd listener(platform::ListenOnUnixSocket(path, 0, 16));
    Receiver receiver;
    std::map<int, Client> clients;
    Say("ready");
    std::string input;
    for (;;) {
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}, {listener.get(), POLLIN, 0}};
        for (const auto& [fd, client] : clients) watched.push_back({fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents) {
            char chunk[4096];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) return 0;
            input.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                std::istringstream in(input.substr(0, end));
                input.erase(0, end + 1);
                std::string word, value;
                in >> word >> value;
                if (word == "interfaces") {
                    receiver.interfaces.clear();
                    std::istringstream list(value);
                    for (std::string name; std::getline(list, name, ',');) receiver.interfaces.push_back(name);
                } else if (word == "firmware") {
                    receiver.firmware = std::stoi(value);
                } else if (word == "release") {
                    char hex[3] = "";
                    if (value != "none") std::snprintf(hex, sizeof hex, "%02x", std::stoi(value) & 0xFF);
                    receiver.release = hex;
                } else if (word == "absent") {
                    receiver.present = false;
                } else if (word == "report") {
                    for (auto& [fd, client] : clients) {
                        if (client.product == "2803") Send(fd, "report " + value);
                    }
                }
            }
        }
        if (watched[1].revents) {
            const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) clients[fd].fd = platform::UniqueFd(fd);
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents) continue;
            Client& client = clients[watched[i].fd];
            char chunk[1024];
            const ssize_t got = ::recv(watched[i].fd, chunk, sizeof chunk, 0);
            bool keep = got > 0;
            if (keep) client.buffer.append(chunk, static_cast<std::size_t>(got));
            for (std::size_t end; keep && (end = client.buffer.find('\n')) != std::string::npos;) {
                const std::string line = client.buffer.substr(0, end);
                client.buffer.erase(0, end + 1);
                keep = Serve(client, line, receiver);
            }
            if (!keep) {
                if (!client.product.empty()) Say("close " + client.product);
                clients.erase(watched[i].fd);
            }
        }
    }
}

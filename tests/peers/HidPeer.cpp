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
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peers/LineSocketPeer.h"

namespace {

using lumo::test::LineSocketPeer;

struct Receiver {
    std::vector<std::string> interfaces{"Dorvix"};
    int firmware = 30;
    std::string release = "1c";  // the answer's first byte in hex; "" for none
    bool present = true;
};

void Send(int fd, const std::string& line) { LineSocketPeer::Send(fd, line); }
void Say(const std::string& line) { LineSocketPeer::Say(line); }

// One line from a client; false when the client is to go. The client's tag
// is the interface it opened ("" before).
bool Serve(LineSocketPeer::Client& client, const std::string& line, const Receiver& receiver) {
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
        client.tag = product;
        Say("open " + product);
        return true;
    }
    if (word == "write") {
        Say("write " + client.tag + " " + vendor);
        if (client.tag == "2804") Send(client.fd.get(), "report " + receiver.release + "000000");
        return true;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return LineSocketPeer::Main(argc, argv, [](LineSocketPeer& peer) {
        Receiver receiver;
        return peer.Run(
            [&](const std::string& line) {
                std::istringstream in(line);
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
                    for (auto& [fd, client] : peer.clients()) {
                        if (client.tag == "2803") Send(fd, "report " + value);
                    }
                }
            },
            [&](LineSocketPeer::Client& client, const std::string& line) { return Serve(client, line, receiver); },
            [](LineSocketPeer::Client& client) {
                if (!client.tag.empty()) Say("close " + client.tag);
            });
    });
}

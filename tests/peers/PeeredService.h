#pragma once

#include <memory>
#include <string>

#include "tests/peers/ServiceProgram.h"
#include "tests/peers/UdpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace lumo::test {

// A text as the channel's JSON writes it inside a string: "/" as "\/".
inline std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A request datagram as the service's peers write it.
inline std::string Request(const std::string& req, int id, const std::string& data) {
    return R"({"req":")" + req + R"(","id":)" + std::to_string(id) + R"(,"data":)" + data + "}";
}

// The running service with its peers: the guard (guard_peer, answering as
// "Wardel") names the upload tool's port, where a second peer listens, and
// the web-page client (webclient_peer) names its own in a keep-alive.
class PeeredService {
public:
    // Puts the recorder host and its libraries into the program folder.
    void installRecorder() const {
        for (const char* file : {"record", "libScrivo.so", "libQuietra.so"}) program.install(BinDir() / file, file);
    }

    // Starts the service and plays the handshake; empty when it went
    // through, else the step that failed.
    std::string startService(const std::vector<std::string>& args = {}) {
        service = program.start(args);
        if (!guard.nextWith("\"joinguard\"", 30000)) return "no joinguard";
        guard.send("lumo", Request("joinresponse", 1301,
                                   R"({"processname":"Wardel.exe","processpid":1,"processport":)" +
                                       std::to_string(guard.port()) + "}"));
        if (!guard.nextWith("Sendrel.exe", 10000)) return "no port query for Sendrel.exe";
        guard.send("lumo", Request("queryportresponse", 999,
                                   R"({"processname":"Sendrel.exe","processpid":2,"processport":)" +
                                       std::to_string(uploadTool.port()) + "}"));
        if (!program.waitLog("查询到Sendrel.exe端口号：" + std::to_string(uploadTool.port()))) {
            return "the upload tool's port was not taken";
        }
        keepAlive(1);
        if (!client.nextWith(R"("id":1,"rsp":200)", 10000)) return "no answer to the keep-alive";
        return "";
    }

    // The client's process is alive: its silence between keep-alives is no loss.
    void keepAlive(int id) {
        client.send("lumo", Request("keeplive", id,
                                    R"({"uiport":)" + std::to_string(client.port()) + R"(,"UIProcessID":)" +
                                        std::to_string(client.pid()) + "}"));
    }

    ServiceProgram program;
    UdpPeer guard{"guard_peer", "Wardel"};
    UdpPeer client{"webclient_peer"};
    UdpPeer uploadTool{"webclient_peer"};
    std::unique_ptr<ChildProcess> service;
};

}  // namespace lumo::test

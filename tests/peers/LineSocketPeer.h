#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/UnixSocket.h"

namespace lumo::test {

// The frame of a peer that plays an outside device or program on a Unix
// socket in lines: it takes the test's commands as lines on standard input,
// serves its clients' lines, and tells the test what happened on standard
// output. It runs until standard input ends.
class LineSocketPeer {
public:
    struct Client {
        platform::UniqueFd fd;
        std::string buffer;
        std::string tag;  // the peer's own note about the client
    };
    // A test's command line.
    using InputHandler = std::function<void(const std::string& line)>;
    // A client's line; false when the client is to go.
    using ClientHandler = std::function<bool(Client& client, const std::string& line)>;
    // A client that goes, or comes.
    using CloseHandler = std::function<void(Client& client)>;

    explicit LineSocketPeer(const std::string& path) : _listener(platform::ListenOnUnixSocket(path, 0, 16)) {}

    static void Send(int fd, const std::string& line) {
        const std::string text = line + "\n";
        (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }
    static void Say(const std::string& line) { std::cout << line << std::endl; }
    // A peer program's main: `serve` gets the peer on the command line's
    // "--socket PATH" and returns the exit code; without a socket, 1 and the
    // usage on standard error.
    static int Main(int argc, char** argv, const std::function<int(LineSocketPeer& peer)>& serve) {
        std::string path;
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::string(argv[i]) == "--socket") path = argv[i + 1];
        }
        if (path.empty()) {
            std::cerr << "usage: " << (argc > 0 ? argv[0] : "peer") << " --socket PATH\n";
            return 1;
        }
        LineSocketPeer peer(path);
        return serve(peer);
    }

    std::map<int, Client>& clients() { return _clients; }

    // Says "ready", then serves; returns when standard input ends.
    int Run(const InputHandler& onInput, const ClientHandler& onClientLine, const CloseHandler& onClose = {},
            const CloseHandler& onAccept = {}) {
        Say("ready");
        std::string input;
        for (;;) {
            std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}, {_listener.get(), POLLIN, 0}};
            for (const auto& entry : _clients) watched.push_back({entry.first, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) {
                char chunk[4096];
                const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
                if (got <= 0) return 0;
                input.append(chunk, static_cast<std::size_t>(got));
                for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                    const std::string line = input.substr(0, end);
                    input.erase(0, end + 1);
                    onInput(line);
                }
            }
            if (watched[1].revents) {
                const int fd = ::accept4(_listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    _clients[fd].fd = platform::UniqueFd(fd);
                    if (onAccept) onAccept(_clients[fd]);
                }
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (!watched[i].revents) continue;
                Client& client = _clients[watched[i].fd];
                char chunk[1024];
                const ssize_t got = ::recv(watched[i].fd, chunk, sizeof chunk, 0);
                bool keep = got > 0;
                if (keep) client.buffer.append(chunk, static_cast<std::size_t>(got));
                for (std::size_t end; keep && (end = client.buffer.find('\n')) != std::string::npos;) {
                    const std::string line = client.buffer.substr(0, end);
                    client.buffer.erase(0, end + 1);
                    keep = onClientLine(client, line);
                }
                if (!keep) {
                    if (onClose) onClose(client);
                    _clients.erase(watched[i].fd);
                }
            }
        }
    }

private:
    platform::UniqueFd _listener;
    std::map<int, Client> _clients;
};

}  // namespace lumo::test

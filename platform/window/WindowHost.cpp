#include "platform/window/WindowHost.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "platform/UnixSocket.h"
#include "platform/window/Inspections.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/PositionChange.h"
#include "platform/window/SentMessage.h"
#include "platform/window/WindowDirectory.h"
#include "platform/window/WindowRegistry.h"
#include "platform/window/WindowTrace.h"
#include "platform/window/WindowWire.h"

namespace platform {
namespace {

// Answers a peer has not read yet, beyond one whole dump: a peer that sends
// and never reads loses its connection.
constexpr std::size_t kMaxPendingReplies = wire::kMaxData + (1 << 20);

bool SameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

WindowHost& WindowHost::instance() {
    // The registry is made first so that it outlives the host.
    WindowRegistry::instance();
    static WindowHost host;
    return host;
}

WindowHost::WindowHost() : _pid(::getpid()) {}

WindowHost::~WindowHost() {
    if (_pid != ::getpid()) {
        // A forked child: the thread and the entries are the parent's; only
        // the child's copies of the descriptors close.
        (void)_thread.release();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.signal();
    if (_thread) {
        _thread->Stop();
    }
    for (auto& [window, listener] : _listeners) {
        WindowDirectory::withdraw(window, std::move(listener.lock));
    }
}

void WindowHost::startLocked() {
    if (!_thread) {
        _thread = std::make_unique<WorkerThreads>();
        _thread->Start([this] { run(); });
    }
}

void WindowHost::publish(WindowHandle window, const std::string& className, const std::string& title) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) {
        return;
    }
    Listener listener;
    try {
        const auto path = WindowDirectory::socketPath(window);
        listener.socket.reset(ListenOnUnixSocket(path, SOCK_NONBLOCK, 64));
        // Listening before it can be found: a found window always answers.
        listener.lock = WindowDirectory::publish(window, className, title);
    } catch (const std::exception& e) {
        WindowTrace("window \"%s\" cannot be reached from other processes: %s", title.c_str(), e.what());
        if (listener.socket) {
            ::unlink(WindowDirectory::socketPath(window).c_str());
        }
        return;
    }
    _listeners[window] = std::move(listener);
    startLocked();
    _wake.signal();
}

void WindowHost::republish(WindowHandle window, const std::string& className, const std::string& title) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _listeners.find(window);
    if (it == _listeners.end()) {
        return;
    }
    try {
        it->second.lock = WindowDirectory::publish(window, className, title);
    } catch (const std::exception& e) {
        WindowTrace("new title \"%s\" not published: %s", title.c_str(), e.what());
    }
}

void WindowHost::withdraw(WindowHandle window) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _listeners.find(window);
    if (it == _listeners.end()) {
        return;
    }
    WindowDirectory::withdraw(window, std::move(it->second.lock));
    _retiredSockets.push_back(std::move(it->second.socket));
    _retiredWindows.push_back(window);
    _listeners.erase(it);
    _wake.signal();
}

// Descriptors are closed on the I/O thread only, between two polls, so
// that a number it polls is never another file's.
void WindowHost::closeRetiredLocked() {
    _retiredSockets.clear();
    for (WindowHandle window : _retiredWindows) {
        for (auto it = _connections.begin(); it != _connections.end();) {
            if (it->second.window == window) {
                it = _connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    _retiredWindows.clear();
}

void WindowHost::run() {
    enum class Kind { Wake, ListenSocket, ConnectionSocket };
    std::vector<pollfd> fds;
    std::vector<std::pair<Kind, std::uint64_t>> refs;
    for (;;) {
        fds.clear();
        refs.clear();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping) {
                return;
            }
            closeRetiredLocked();
            fds.push_back({_wake.fd(), POLLIN, 0});
            refs.emplace_back(Kind::Wake, 0);
            for (const auto& [window, listener] : _listeners) {
                fds.push_back({listener.socket.get(), POLLIN, 0});
                refs.emplace_back(Kind::ListenSocket, window);
            }
            for (const auto& [id, connection] : _connections) {
                const short events = static_cast<short>(POLLIN | (connection.out.empty() ? 0 : POLLOUT));
                fds.push_back({connection.fd.get(), events, 0});
                refs.emplace_back(Kind::ConnectionSocket, id);
            }
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno != EINTR) {
                WindowTrace("poll failed: %s", std::strerror(errno));
            }
            continue;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const auto [kind, key] = refs[i];
            if (kind == Kind::Wake) {
                _wake.drain();
            } else if (kind == Kind::ListenSocket) {
                auto it = _listeners.find(key);
                if (it != _listeners.end() && it->second.socket.get() == fds[i].fd) {
                    acceptLocked(key, fds[i].fd);
                }
            } else {
                auto it = _connections.find(key);
                if (it == _connections.end()) {
                    continue;
                }
                bool keep = (fds[i].revents & (POLLERR | POLLNVAL)) == 0;
                if (keep && (fds[i].revents & (POLLIN | POLLHUP))) {
                    keep = readLocked(key, it->second);
                }
                if (keep && (fds[i].revents & POLLOUT)) {
                    keep = flushLocked(it->second);
                }
                if (!keep) {
                    _connections.erase(it);
                }
            }
        }
    }
}

void WindowHost::acceptLocked(WindowHandle window, int listenFd) {
    for (;;) {
        UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                WindowTrace("accept failed: %s", std::strerror(errno));
            }
            return;
        }
        if (!SameUser(fd.get())) {
            WindowTrace("connection of another user to a window refused");
            continue;
        }
        Connection connection;
        connection.fd = std::move(fd);
        connection.window = window;
        _connections.emplace(_nextConnection++, std::move(connection));
    }
}

bool WindowHost::readLocked(std::uint64_t id, Connection& connection) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::recv(connection.fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            connection.in.insert(connection.in.end(), buffer, buffer + n);
            continue;
        }
        if (n == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        }
        return false;
    }
    std::size_t used = 0;
    while (connection.in.size() - used >= sizeof(wire::Request)) {
        wire::Request request;
        std::memcpy(&request, connection.in.data() + used, sizeof request);
        if (request.magic != wire::kMagic || request.version != wire::kVersion || request.dataSize > wire::kMaxData) {
            WindowTrace("malformed request to a window dropped with its connection");
            return false;
        }
        const std::size_t frame = sizeof request + request.dataSize;
        if (connection.in.size() - used < frame) {
            break;
        }
        if (!handleRequestLocked(id, connection, connection.in.data() + used, frame)) {
            return false;
        }
        used += frame;
    }
    connection.in.erase(connection.in.begin(), connection.in.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

bool WindowHost::handleRequestLocked(std::uint64_t id, Connection& connection, const char* frame, std::size_t size) {
    wire::Request request;
    std::memcpy(&request, frame, sizeof request);
    const char* data = frame + sizeof request;
    const bool copyData = request.message == WM_COPYDATA;
    const Message message{connection.window,
                          request.message,
                          static_cast<WParam>(request.wParam),
                          static_cast<LParam>(request.lParam),
                          nullptr,
                          MessageOrigin::OtherProcess};
    auto queue = WindowRegistry::instance().queueOf(connection.window);

    switch (static_cast<wire::Kind>(request.kind)) {
        case wire::Kind::Post:
            if (copyData || request.dataSize != 0) {
                replyLocked(connection, request.seq, SendStatus::Failed, 0);
            } else {
                const bool queued = queue && queue->post(message);
                replyLocked(connection, request.seq, queued ? SendStatus::Ok : SendStatus::NoWindow, 0);
            }
            break;
        case wire::Kind::Send: {
            if (!copyData && request.dataSize != 0) {
                replyLocked(connection, request.seq, SendStatus::Failed, 0);
                break;
            }
            auto sent = std::make_shared<SentMessage>();
            sent->message = message;
            if (copyData) {
                sent->bytes.assign(data, frame + size);
                sent->copyData = CopyData{static_cast<WParam>(request.copyId), sent->bytes.data(), sent->bytes.size()};
                sent->message.lParam = reinterpret_cast<LParam>(&sent->copyData);
            }
            sent->onDone = [this, id, seq = request.seq](SendStatus status, LResult result) {
                reply(id, seq, status, result);
            };
            if (!queue || !queue->pushSent(sent)) {
                replyLocked(connection, request.seq, SendStatus::NoWindow, 0);
            }
            break;
        }
        case wire::Kind::Dump:
            if (request.dataSize != 0) {
                replyLocked(connection, request.seq, SendStatus::Failed, 0);
            } else {
                queueTaskLocked(id, connection, request.seq, DumpTask());
            }
            break;
        case wire::Kind::Click:
            queueTaskLocked(id, connection, request.seq, ClickTask(std::string(data, frame + size)));
            break;
        case wire::Kind::Position: {
            wire::Position position;
            PositionChange change;
            if (request.dataSize != sizeof position) {
                replyLocked(connection, request.seq, SendStatus::Failed, 0);
                break;
            }
            std::memcpy(&position, data, sizeof position);
            if (!wire::FromWire(position, change)) {
                replyLocked(connection, request.seq, SendStatus::Failed, 0);
                break;
            }
            queueTaskLocked(id, connection, request.seq, PositionTask(change));
            break;
        }
        case wire::Kind::Arrange:
            queueTaskLocked(id, connection, request.seq, ArrangeTask(std::string(data, frame + size)));
            break;
        case wire::Kind::Placement: {
            const auto placement = WindowRegistry::instance().placementOf(connection.window);
            if (!placement || request.dataSize != 0) {
                replyLocked(connection, request.seq, placement ? SendStatus::Failed : SendStatus::NoWindow, 0);
                break;
            }
            const wire::Placement answer = wire::ToWire(*placement);
            replyLocked(connection, request.seq, SendStatus::Ok, 0,
                        std::string_view(reinterpret_cast<const char*>(&answer), sizeof answer));
            break;
        }
        default:
            WindowTrace("request of unknown kind %u to a window dropped", request.kind);
            return false;
    }
    return flushLocked(connection);
}

void WindowHost::queueTaskLocked(std::uint64_t id, Connection& connection, std::uint32_t seq, SentMessage::Task task) {
    auto sent = std::make_shared<SentMessage>();
    sent->message.window = connection.window;
    sent->task = std::move(task);
    // Called by the message itself, which is alive then.
    sent->onDone = [this, id, seq, done = sent.get()](SendStatus status, LResult result) {
        reply(id, seq, status, result, done->answer);
    };
    auto queue = WindowRegistry::instance().queueOf(connection.window);
    if (!queue || !queue->pushSent(sent)) {
        replyLocked(connection, seq, SendStatus::NoWindow, 0);
    }
}

void WindowHost::replyLocked(Connection& connection, std::uint32_t seq, SendStatus status, LResult result,
                             std::string_view data) {
    if (data.size() > wire::kMaxData) {
        WindowTrace("answer of %zu bytes too long for the window's peer", data.size());
        status = SendStatus::Failed;
        data = {};
    }
    wire::Reply reply;
    reply.seq = seq;
    reply.status = static_cast<std::int32_t>(status);
    reply.dataSize = static_cast<std::uint32_t>(data.size());
    reply.result = result;
    connection.out.append(reinterpret_cast<const char*>(&reply), sizeof reply);
    connection.out.append(data);
}

// Answers a sent message or task from the window's thread; the connection
// may have gone meanwhile (the sender gave up), and then the answer is
// dropped.
void WindowHost::reply(std::uint64_t connectionId, std::uint32_t seq, SendStatus status, LResult result,
                       std::string_view data) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _connections.find(connectionId);
    if (it == _connections.end()) {
        return;
    }
    replyLocked(it->second, seq, status, result, data);
    if (!flushLocked(it->second)) {
        // Closing is the I/O thread's: it sees the shut socket at once.
        ::shutdown(it->second.fd.get(), SHUT_RDWR);
    }
    if (!it->second.out.empty()) {
        _wake.signal();
    }
}

bool WindowHost::flushLocked(Connection& connection) {
    while (!connection.out.empty()) {
        const ssize_t n =
            ::send(connection.fd.get(), connection.out.data(), connection.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            connection.out.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return connection.out.size() <= kMaxPendingReplies;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace platform

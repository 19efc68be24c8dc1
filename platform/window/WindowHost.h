#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/Waker.h"
#include "platform/WorkerThreads.h"
#include "platform/window/Messages.h"
#include "platform/window/SentMessage.h"

namespace platform {

// The side of this process's windows that other processes reach: each
// published window listens on its socket in the window directory; one I/O
// thread accepts connections of the same user (another user's is refused
// with a line in the trace), reads their requests, queues posts, sends,
// dumps, clicks and moves on the window's thread, answers placements itself and
// writes back the answers. The thread starts with the first window and is
// joined when the process ends.
class WindowHost {
public:
    static WindowHost& instance();
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Makes the window findable and reachable from other processes. A
    // failure is logged; the window then serves this process only.
    void publish(WindowHandle window, const std::string& className, const std::string& title);
    void republish(WindowHandle window, const std::string& className, const std::string& title);
    // From here on the window is not found and its socket refuses.
    void withdraw(WindowHandle window);

private:
    WindowHost();

    struct Listener {
        UniqueFd socket;
        UniqueFd lock;  // keeps the window's directory entry alive
    };
    struct Connection {
        UniqueFd fd;
        WindowHandle window = 0;
        std::vector<char> in;
        std::string out;
    };

    void run();
    void startLocked();
    void closeRetiredLocked();
    void acceptLocked(WindowHandle window, int listenFd);
    // False when the connection is to be closed.
    bool readLocked(std::uint64_t id, Connection& connection);
    bool handleRequestLocked(std::uint64_t id, Connection& connection, const char* frame, std::size_t size);
    // Queues a dump or click for the window's thread, answered when done.
    void queueTaskLocked(std::uint64_t id, Connection& connection, std::uint32_t seq, SentMessage::Task task);
    void replyLocked(Connection& connection, std::uint32_t seq, SendStatus status, LResult result,
                     std::string_view data = {});
    void reply(std::uint64_t connectionId, std::uint32_t seq, SendStatus status, LResult result,
               std::string_view data = {});
    bool flushLocked(Connection& connection);

    std::mutex _mutex;
    std::map<WindowHandle, Listener> _listeners;       // guarded by _mutex
    std::map<std::uint64_t, Connection> _connections;  // guarded by _mutex
    std::vector<UniqueFd> _retiredSockets;             // guarded by _mutex; closed by the I/O thread
    std::vector<WindowHandle> _retiredWindows;         // guarded by _mutex
    std::uint64_t _nextConnection = 1;                 // guarded by _mutex
    bool _stopping = false;                            // guarded by _mutex
    const pid_t _pid;
    Waker _wake;
    // Held by pointer so that a forked child, which has no such thread, can
    // drop it without joining.
    std::unique_ptr<WorkerThreads> _thread;
};

}  // namespace platform

#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

class CourseRecord;

// The TCP server of the classroom clients: each client sends request lines
// (ClassroomRequests) and gets their replies in order, and every client gets
// the course record's notices (SendToAllClients).
//
// Many clients are served by a few threads: one io_context run by
// `workerCount` threads, a strand per connection, accepts posted one after
// another without a thread waiting, an 81920-byte receive buffer per
// connection. A client's next receive waits until the replies to its last
// one are sent. Notices are queued per connection and sent from its strand,
// so no client can hold up the pipe's thread, the course record or the other
// clients; a client whose queue grows past its bound is dropped, and so is
// one with whom nothing came or went for the client time-out, or whose
// request line stays unfinished that long. A client that fails is dropped;
// the threads go on. Out of descriptors, the server turns new clients away
// (it keeps one descriptor spare to accept and close them) and goes on
// serving those it has.
class ClassroomServer {
public:
    // Two workers per processor.
    static int DefaultWorkerCount();

    // `clientTimeout`: how long a client may be silent (nothing received
    // from it, nothing sent to it) or leave a request line unfinished.
    ClassroomServer(const CourseRecord& record, int workerCount, std::chrono::milliseconds clientTimeout);
    // Stops the server when it runs.
    ~ClassroomServer();
    ClassroomServer(const ClassroomServer&) = delete;
    ClassroomServer& operator=(const ClassroomServer&) = delete;

    // Starts the workers and listens on the dotted IPv4 address and port
    // (0: any free port). False, with the reason in the log, when it cannot
    // listen; the server is then stopped.
    bool Start(const std::string& bindAddress, int port);
    // Closes every connection and joins the workers.
    void Stop();

    // Queues the text to every connected client.
    void SendToAllClients(const std::string& text);

    // The port listened on (0 before Start).
    int port() const;
    std::size_t clientCount() const;

    // The queued bytes past which a client that does not read is dropped.
    static constexpr std::size_t kMaxQueuedBytes = 1 << 20;
    // The receive buffer of a connection, and the bound of a request line.
    static constexpr std::size_t kReceiveBufferBytes = 81920;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

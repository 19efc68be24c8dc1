#pragma once

#include <string>
#include <string_view>

namespace platform {

// The writing end of a named pipe (see PipeServer): one connection is one
// message, which ends when the client closes.
class PipeClient {
public:
    // Connects to the server of the pipe. Throws std::system_error when no
    // server listens (ENOENT, ECONNREFUSED) or when it does not take the
    // connection within the time-out (EAGAIN; -1: without limit).
    explicit PipeClient(const std::string& pipeName, int timeoutMs = 5000);
    ~PipeClient();

    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Writes all bytes; throws std::system_error when the server went away
    // or did not read within the time-out.
    void write(std::string_view bytes);
    // Ends the message.
    void close();

    // One whole message: connect, write, close. False when no server took
    // it; nothing is retried.
    static bool send(const std::string& pipeName, std::string_view message, int timeoutMs = 5000);

private:
    int _socket = -1;
};

}  // namespace platform

#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// A client connection to a Unix stream socket that speaks in lines ending
// in "\n": the stand-ins of outside devices and programs talk this way.
// One thread at a time per direction.
class UnixLineConnection {
public:
    // Connects at once; connected() tells whether it went through.
    explicit UnixLineConnection(const std::filesystem::path& path);

    bool connected() const { return _fd.valid(); }
    // The peer ended the connection (or it failed) during a read.
    bool closed() const { return _closed; }

    // The line with its "\n"; false when it could not be sent whole.
    bool send(const std::string& line);
    // The next line within the time (without its "\n"); nothing on time-out,
    // end or error.
    std::optional<std::string> next(int timeoutMs);

private:
    UniqueFd _fd;
    std::string _buffer;
    bool _closed = false;
};

}  // namespace platform

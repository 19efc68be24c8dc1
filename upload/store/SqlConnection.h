#pragma once

#include <string>

struct sqlite3;

namespace sql {

// One SQLite connection; closed until open succeeds, closed by its end.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes an open handle, then opens the file read-write, creating it
    // when missing (not its folder). False with SQLite's message kept.
    // Statements wait up to 5 s for another connection's lock on the file.
    bool open(const std::string& file);
    void close();

    sqlite3* handle() const { return _db; }
    const std::string& error() const { return _error; }
    // SQLite's code of the last open; 1 until one succeeds.
    int result() const { return _result; }
    // SQLite's primary code of the last failed call on the open handle.
    int last_error() const;

private:
    sqlite3* _db = nullptr;
    std::string _error;
    int _result = 1;
};

}  // namespace sql

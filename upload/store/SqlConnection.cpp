#include "upload/store/SqlConnection.h"

#include <sqlite3.h>

#include "platform/PrivateFiles.h"

namespace sql {

namespace {

constexpr int kBusyWaitMs = 5000;

}  // namespace

Connection::~Connection() { close(); }

bool Connection::open(const std::string& file) {
    close();
    // The jobs name the user's lessons: a new store is the user's alone (SQLite gives
    // its side files the store's mode). Names SQLite treats specially are left to it.
    if (!file.empty() && file.front() != ':' && file.rfind("file:", 0) != 0) {
        platform::CreatePrivateFile(file);
    }
    _result = sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (_result == SQLITE_OK) {
        // Another program reading the file holds it for a moment; a write
        // waits for it instead of failing, so no job is lost.
        sqlite3_busy_timeout(_db, kBusyWaitMs);
        return true;
    }
    _error = _db != nullptr ? sqlite3_errmsg(_db) : sqlite3_errstr(_result);
    // A failed open may still hand out a handle, which must be released.
    sqlite3_close(_db);
    _db = nullptr;
    return false;
}

int Connection::last_error() const { return _db != nullptr ? sqlite3_errcode(_db) & 0xff : _result; }

void Connection::close() {
    if (_db == nullptr) {
        return;
    }
    sqlite3_close(_db);
    _db = nullptr;
    _error.clear();
    _result = 1;
}

}  // namespace sql
